// The built-in control classes: static text, group box, push button, check box,
// radio button, entry field and list box. Each is a Qt widget behind a window
// record whose procedure answers the control's messages; user actions reach the
// owner as WM_COMMAND (push buttons) or WM_CONTROL notifications.
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dialog.h"
#include "platform/qt/dialog_record.h"
#include "platform/qt/list_rows.h"
#include "platform/qt/window_record.h"
#include "platform/testing.h"

namespace platform {
namespace {

enum class ControlType { Static, GroupBox, PushButton, CheckBox, RadioButton, EntryField, ListBox };

// Sorted inserts into a list whose drawing is frozen wait here and join the list
// in one pass when it is drawn again or asked anything else, so that filling a
// list of n names costs n log n rather than n moves of the list's tail per name.
// Names that arrive in order, as a directory search gives them, are only
// appended; the first one out of order puts them all into an order-statistics
// tree of their places in the store, which still tells each insert the index it
// takes. Of equal texts, the one inserted later comes after.
struct PendingLess {
  const RowStore* items;
  int sign = 1;  // -1 for descending order
  bool operator()(int a, int b) const {
    int c = sign * CompareRows(items->Text(a), items->Text(b));
    return c != 0 ? c < 0 : a < b;
  }
};

class PendingInserts {
 public:
  explicit PendingInserts(int sign) : sign_(sign), tree_(PendingLess{&items_, sign}) {}
  // The tree's order looks at this object's own store.
  PendingInserts(const PendingInserts&) = delete;
  PendingInserts& operator=(const PendingInserts&) = delete;
  int sign() const { return sign_; }
  std::size_t size() const { return static_cast<std::size_t>(items_.count()); }

  // Adds an item; returns how many waiting items sort before it.
  std::size_t Add(RowText text) {
    int last = items_.count() - 1;
    items_.Append(text);
    int added = last + 1;
    if (!sorted_ && (last < 0 || sign_ * CompareRows(items_.Text(last), items_.Text(added)) <= 0))
      return static_cast<std::size_t>(added);
    if (!sorted_) {
      for (int i = 0; i < added; ++i) tree_.insert(i);
      sorted_ = true;
    }
    std::size_t before = tree_.order_of_key(added);
    tree_.insert(added);
    return before;
  }

  // Takes the waiting items out in list order.
  RowStore Take() {
    RowStore all;
    if (!sorted_) {
      all = std::move(items_);
    } else {
      all.Reserve(size(), items_.ByteCount());
      for (int i : tree_) all.Append(items_.Text(i));
    }
    tree_.clear();
    items_ = RowStore();
    sorted_ = false;
    return all;
  }

 private:
  using Tree = __gnu_pbds::tree<int, __gnu_pbds::null_type, PendingLess, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  int sign_;
  RowStore items_;       // in the order they came
  bool sorted_ = false;  // once one came out of order, tree_ holds every item
  Tree tree_;
};

// Invariant: exactly one of the widget pointers is set, the one of type; it is
// the record's widget.
struct ControlState {
  ControlType type = ControlType::Static;
  bool autoCheck = false;  // the button flips its own state when clicked
  bool changed = false;    // entry text changed since EM_QUERYCHANGED last asked
  QPointer<QLabel> label;
  QPointer<QGroupBox> groupBox;
  QPointer<QAbstractButton> button;
  QPointer<QLineEdit> edit;
  QPointer<QListView> list;
  QPointer<ListRows> rows;  // the list's model
  QPointer<QButtonGroup> radioGroup;
  bool frozen = false;                      // drawing stopped by WinEnableWindowUpdate
  std::unique_ptr<PendingInserts> pending;  // lists only; null unless frozen
  int quiet = 0;                            // selection changes not to be told (QuietList)
};

std::unordered_map<HWND, ControlState>& Controls() {
  static std::unordered_map<HWND, ControlState> controls;
  return controls;
}

ControlState* StateOf(HWND hwnd) {
  if (!IsLive(hwnd)) return nullptr;
  auto it = Controls().find(hwnd);
  return it == Controls().end() ? nullptr : &it->second;
}

void Notify(HWND hwnd, USHORT code) {
  if (!IsLive(hwnd) || !IsLive(Resolve(hwnd)->owner) || Resolve(hwnd)->owner == HWND_DESKTOP)
    return;
  WinSendMsg(Resolve(hwnd)->owner, WM_CONTROL, MPFROM2SHORT(Resolve(hwnd)->id, code),
             MPFROMHWND(hwnd));
}

// "~" marks the mnemonic ("&" on this desktop); a literal "&" must stay one.
QString ButtonText(const std::string& text) {
  QString s = FromUtf8(text);
  s.replace("&", "&&");
  s.replace("~", "&");
  return s;
}

QString LabelText(const std::string& text, ULONG style) {
  QString s = FromUtf8(text);
  if (style & DT_MNEMONIC) s.remove('~');
  return s;
}

Qt::Alignment LabelAlignment(ULONG style) {
  Qt::Alignment a = Qt::AlignLeft;
  if (style & DT_CENTER) a = Qt::AlignHCenter;
  if (style & DT_RIGHT) a = Qt::AlignRight;
  if (style & DT_VCENTER)
    a |= Qt::AlignVCenter;
  else if (style & DT_BOTTOM)
    a |= Qt::AlignBottom;
  else
    a |= Qt::AlignTop;
  return a;
}

// List rows keep the program's bytes, so that a query returns exactly what was
// inserted whatever the desktop's font can show, and a name that is not UTF-8
// opens as it is.
RowText RowOf(const char* bytes) {
  return RowTextOf(std::string_view(bytes));
}

// While the program changes a list's items, what that does to the selection is
// no news to the owner; only LM_SELECTITEM and the user's choices are.
class QuietList {
 public:
  explicit QuietList(ControlState& s) : s_(s) { ++s_.quiet; }
  ~QuietList() { --s_.quiet; }
  QuietList(const QuietList&) = delete;
  QuietList& operator=(const QuietList&) = delete;

 private:
  ControlState& s_;
};

// The selected rows in order.
std::vector<int> SelectedRows(QListView* l) {
  std::vector<int> rows;
  for (const QModelIndex& index : l->selectionModel()->selectedIndexes())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Where an item of text goes among the list's items: after every item that does
// not sort after it.
int SortedIndex(const ListRows& rows, RowText text, int sign) {
  int low = 0, high = rows.count();  // first item that sorts after the new one
  while (low < high) {
    int mid = (low + high) / 2;
    if (sign * CompareRows(rows.Row(mid), text) > 0)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

// Merges the waiting inserts into the list: the list's own items first among
// equal texts, since they came first. Selected items stay selected.
void FlushPending(ControlState& s) {
  if (!s.pending || !s.list || !s.rows) return;
  std::unique_ptr<PendingInserts> pending = std::move(s.pending);
  RowStore waiting = pending->Take();
  if (waiting.count() == 0) return;
  QuietList quiet(s);
  const int sign = pending->sign();
  std::vector<int> selected = SelectedRows(s.list);
  std::vector<int> stillSelected;
  if (s.rows->count() == 0) {
    s.rows->Replace(std::move(waiting));
    return;
  }
  RowStore own = s.rows->TakeAll();
  RowStore merged;
  merged.Reserve(static_cast<std::size_t>(own.count() + waiting.count()),
                 own.ByteCount() + waiting.ByteCount());
  auto nextSelected = selected.begin();
  int next = 0;
  for (int i = 0; i <= own.count(); ++i) {
    while (next < waiting.count() &&
           (i == own.count() || sign * CompareRows(own.Text(i), waiting.Text(next)) > 0))
      merged.Append(waiting.Text(next++));
    if (i == own.count()) break;
    if (nextSelected != selected.end() && *nextSelected == i) {
      stillSelected.push_back(merged.count());
      ++nextSelected;
    }
    merged.Append(own.Text(i));
  }
  s.rows->Replace(std::move(merged));
  for (int row : stillSelected)
    s.list->selectionModel()->select(s.rows->index(row), QItemSelectionModel::Select);
}

SHORT IndexOf(MPARAM mp) {
  return static_cast<SHORT>(SHORT1FROMMP(mp));
}

class ControlEvents : public QObject {
 public:
  ControlEvents(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    ControlState* s = StateOf(hwnd_);
    if (!s) return false;
    switch (event->type()) {
      case QEvent::FocusIn:
        NoteFocus(hwnd_);
        if (s->type == ControlType::EntryField) Notify(hwnd_, EN_SETFOCUS);
        if (s->type == ControlType::ListBox) Notify(hwnd_, LN_SETFOCUS);
        break;
      case QEvent::FocusOut:
        if (s->type == ControlType::EntryField) Notify(hwnd_, EN_KILLFOCUS);
        if (s->type == ControlType::ListBox) Notify(hwnd_, LN_KILLFOCUS);
        break;
      case QEvent::KeyPress:
        // Enter on a list chooses its item; it must not also press the dialog's
        // default button, or the choice would be acted on twice.
        if (s->type == ControlType::ListBox) {
          int key = static_cast<QKeyEvent*>(event)->key();
          if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Notify(hwnd_, LN_ENTER);
            return true;
          }
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  HWND hwnd_;
};

// Radio buttons form groups as the WS_GROUP marks divide the controls: a group
// runs from a control with WS_GROUP up to the next one.
QButtonGroup* GroupToJoin(HWND radio) {
  if (Resolve(radio)->style & WS_GROUP) return nullptr;
  WindowRecord* p = Resolve(Resolve(radio)->parent);
  if (!p) return nullptr;
  for (auto it = p->children.rbegin(); it != p->children.rend(); ++it) {
    HWND sibling = *it;
    if (sibling == radio) continue;
    ControlState* s = StateOf(sibling);
    if (s && s->type == ControlType::RadioButton && s->autoCheck) return s->radioGroup;
    if (Resolve(sibling)->style & WS_GROUP) return nullptr;
  }
  return nullptr;
}

void SetChecked(ControlState& s, bool checked) {
  QAbstractButton* b = s.button;
  if (!b) return;
  QSignalBlocker block(b);
  // An exclusive group refuses to clear its checked button.
  bool exclusive = s.radioGroup && s.radioGroup->exclusive();
  if (exclusive && !checked) s.radioGroup->setExclusive(false);
  b->setChecked(checked);
  if (exclusive && !checked) s.radioGroup->setExclusive(true);
}

QWidget* MakePushButton(HWND w, ControlState& s, QWidget* parent) {
  auto* b = new QPushButton(ButtonText(Resolve(w)->text), parent);
  // Enter on a focused button presses it, as Space does; Enter elsewhere goes to
  // the dialog, which presses its default button.
  b->setAutoDefault(true);
  b->setDefault(Resolve(w)->style & BS_DEFAULT);
  s.type = ControlType::PushButton;
  s.button = b;
  QObject::connect(b, &QAbstractButton::clicked, [w] {
    if (IsLive(w) && IsLive(Resolve(w)->owner) && Resolve(w)->owner != HWND_DESKTOP)
      WinPostMsg(Resolve(w)->owner, WM_COMMAND, MPFROMSHORT(Resolve(w)->id),
                 MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  });
  return b;
}

QWidget* MakeCheckButton(HWND w, ControlState& s, QWidget* parent, bool radio) {
  ULONG primary = Resolve(w)->style & BS_PRIMARYSTYLES;
  QAbstractButton* b;
  if (radio) {
    auto* r = new QRadioButton(ButtonText(Resolve(w)->text), parent);
    r->setAutoExclusive(false);
    b = r;
    s.type = ControlType::RadioButton;
    s.autoCheck = primary == BS_AUTORADIOBUTTON;
  } else {
    b = new QCheckBox(ButtonText(Resolve(w)->text), parent);
    s.type = ControlType::CheckBox;
    s.autoCheck = primary == BS_AUTOCHECKBOX;
  }
  s.button = b;
  if (radio && s.autoCheck) {
    QButtonGroup* group = GroupToJoin(w);
    if (!group) group = new QButtonGroup(parent);
    group->setExclusive(true);
    group->addButton(b);
    s.radioGroup = group;
  }
  QObject::connect(b, &QAbstractButton::clicked, [w] {
    ControlState* state = StateOf(w);
    if (!state) return;
    // A button without the auto style leaves its state to the program.
    if (!state->autoCheck) SetChecked(*state, !state->button->isChecked());
    Notify(w, BN_CLICKED);
  });
  return b;
}

QWidget* MakeEntryField(HWND w, ControlState& s, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setMaxLength(32);
  e->setFrame(Resolve(w)->style & ES_MARGIN);
  e->setReadOnly(Resolve(w)->style & ES_READONLY);
  Qt::Alignment a = Qt::AlignLeft;
  if (Resolve(w)->style & ES_CENTER) a = Qt::AlignHCenter;
  if (Resolve(w)->style & ES_RIGHT) a = Qt::AlignRight;
  e->setAlignment(a | Qt::AlignVCenter);
  e->setText(FromUtf8(Resolve(w)->text));
  Resolve(w)->text = ToUtf8Keeping(e->text(), Resolve(w)->text);
  s.type = ControlType::EntryField;
  s.edit = e;
  QObject::connect(e, &QLineEdit::textChanged, [w](const QString& text) {
    ControlState* state = StateOf(w);
    if (!state) return;
    Resolve(w)->text = ToUtf8Keeping(text, Resolve(w)->text);
    state->changed = true;
    Notify(w, EN_CHANGE);
  });
  return e;
}

QWidget* MakeListBox(HWND w, ControlState& s, QWidget* parent) {
  auto* l = new QListView(parent);
  auto* rows = new ListRows(l);
  l->setModel(rows);
  l->setSelectionMode(Resolve(w)->style & LS_MULTIPLESEL ? QAbstractItemView::MultiSelection
                                                         : QAbstractItemView::SingleSelection);
  // Items of one size are laid out at once however many there are; a list that
  // scrolls sideways gives each the size of its widest, so that it can be reached.
  l->setUniformItemSizes(true);
  if (Resolve(w)->style & LS_HORZSCROLL) l->setItemDelegate(new WidestRowDelegate(l));
  l->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  l->setHorizontalScrollBarPolicy(Resolve(w)->style & LS_HORZSCROLL ? Qt::ScrollBarAsNeeded
                                                                    : Qt::ScrollBarAlwaysOff);
  s.type = ControlType::ListBox;
  s.list = l;
  s.rows = rows;
  QObject::connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, [w] {
    ControlState* state = StateOf(w);
    if (state && !state->quiet) Notify(w, LN_SELECT);
  });
  QObject::connect(l, &QAbstractItemView::doubleClicked, [w] { Notify(w, LN_ENTER); });
  return l;
}

void UpdateText(HWND w, ControlState& s) {
  switch (s.type) {
    case ControlType::Static:
      if (s.label) s.label->setText(LabelText(Resolve(w)->text, Resolve(w)->style));
      break;
    case ControlType::GroupBox:
      if (s.groupBox) s.groupBox->setTitle(ButtonText(Resolve(w)->text));
      break;
    case ControlType::PushButton:
    case ControlType::CheckBox:
    case ControlType::RadioButton:
      if (s.button) s.button->setText(ButtonText(Resolve(w)->text));
      break;
    case ControlType::EntryField:
      if (s.edit) {
        s.edit->setText(FromUtf8(Resolve(w)->text));
        // The field may have cut the text to its limit.
        Resolve(w)->text = ToUtf8Keeping(s.edit->text(), Resolve(w)->text);
      }
      break;
    case ControlType::ListBox:
      break;
  }
}

// ---- Buttons -------------------------------------------------------------

MRESULT ButtonSetCheck(ControlState& s, MPARAM mp1) {
  if (s.type == ControlType::PushButton) return 0;
  bool was = s.button->isChecked();
  SetChecked(s, SHORT1FROMMP(mp1) != 0);
  return was ? 1 : 0;
}

MRESULT ButtonSetDefault(HWND w, ControlState& s, MPARAM mp1) {
  if (s.type != ControlType::PushButton) return FALSE;
  static_cast<QPushButton*>(s.button.data())->setDefault(mp1 != 0);
  Resolve(w)->style = mp1 ? (Resolve(w)->style | BS_DEFAULT) : (Resolve(w)->style & ~BS_DEFAULT);
  return TRUE;
}

MRESULT ButtonMessage(HWND w, ControlState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!s.button) return 0;
  switch (msg) {
    case BM_CLICK:
      s.button->click();
      return TRUE;
    case BM_QUERYCHECK:
      return s.type != ControlType::PushButton && s.button->isChecked() ? 1 : 0;
    case BM_SETCHECK:
      return ButtonSetCheck(s, mp1);
    case BM_SETDEFAULT:
      return ButtonSetDefault(w, s, mp1);
  }
  return 0;
}

// ---- Entry fields --------------------------------------------------------

MRESULT EntrySetTextLimit(HWND w, QLineEdit* e, MPARAM mp1) {
  e->setMaxLength(static_cast<SHORT>(SHORT1FROMMP(mp1)) > 0 ? SHORT1FROMMP(mp1) : 0);
  Resolve(w)->text = ToUtf8Keeping(e->text(), Resolve(w)->text);
  return TRUE;
}

MRESULT EntryQueryChanged(ControlState& s) {
  bool changed = s.changed;
  s.changed = false;
  return changed ? TRUE : FALSE;
}

MRESULT EntrySetSelection(QLineEdit* e, MPARAM mp1) {
  int first = SHORT1FROMMP(mp1);
  int last = SHORT2FROMMP(mp1);
  if (last < first) std::swap(first, last);
  e->setSelection(first, last - first);
  return TRUE;
}

MRESULT EntryQuerySelection(QLineEdit* e) {
  int start = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
  int end = e->hasSelectedText() ? e->selectionEnd() : start;
  return MRFROM2SHORT(static_cast<USHORT>(start), static_cast<USHORT>(end));
}

MRESULT EntryMessage(HWND w, ControlState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QLineEdit* e = s.edit;
  if (!e) return 0;
  switch (msg) {
    case EM_SETTEXTLIMIT:
      return EntrySetTextLimit(w, e, mp1);
    case EM_QUERYCHANGED:
      return EntryQueryChanged(s);
    case EM_SETSEL:
      return EntrySetSelection(e, mp1);
    case EM_QUERYSEL:
      return EntryQuerySelection(e);
  }
  return 0;
}

// ---- List boxes ----------------------------------------------------------

bool HasRow(const ListRows& rows, int index) {
  return index >= 0 && index < rows.count();
}

bool IsSortedInsert(SHORT where) {
  return where == LIT_SORTASCENDING || where == LIT_SORTDESCENDING;
}

MRESULT ListInsertItem(ListRows& rows, ControlState& s, MPARAM mp1, MPARAM mp2) {
  const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
  SHORT where = IndexOf(mp1);
  if (!text) return MRFROMLONG(LIT_ERROR);
  int count = rows.count();
  int at;
  RowText row = RowOf(text);
  if (IsSortedInsert(where)) {
    int sign = where == LIT_SORTASCENDING ? 1 : -1;
    at = SortedIndex(rows, row, sign);
    if (s.frozen) {
      if (!s.pending || s.pending->sign() != sign) {
        FlushPending(s);
        s.pending = std::make_unique<PendingInserts>(sign);
        at = SortedIndex(rows, row, sign);
      }
      return static_cast<MRESULT>(at + static_cast<int>(s.pending->Add(row)));
    }
  } else if (where == LIT_END || where > count) {
    at = count;
  } else if (where < 0) {
    return MRFROMLONG(LIT_ERROR);
  } else {
    at = where;
  }
  QuietList quiet(s);
  rows.Insert(at, row);
  return static_cast<MRESULT>(at);
}

MRESULT ListDeleteItem(ListRows& rows, ControlState& s, MPARAM mp1) {
  if (!HasRow(rows, IndexOf(mp1))) return MRFROMLONG(LIT_ERROR);
  QuietList quiet(s);
  rows.Remove(IndexOf(mp1));
  return static_cast<MRESULT>(rows.count());
}

MRESULT ListDeleteAll(ListRows& rows, ControlState& s) {
  QuietList quiet(s);
  rows.TakeAll();
  return TRUE;
}

MRESULT ListSelectItem(QListView* l, const ListRows& rows, MPARAM mp1, MPARAM mp2) {
  SHORT index = IndexOf(mp1);
  bool select = mp2 != 0;
  if (index == LIT_NONE && !select) {
    l->clearSelection();
    return TRUE;
  }
  if (!HasRow(rows, index)) return FALSE;
  if (select && l->selectionMode() == QAbstractItemView::SingleSelection)
    l->selectionModel()->setCurrentIndex(rows.index(index), QItemSelectionModel::ClearAndSelect);
  else
    l->selectionModel()->select(
        rows.index(index), select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  return TRUE;
}

MRESULT ListQuerySelection(QListView* l, MPARAM mp1) {
  // A single-selection list has one answer, whatever the start.
  bool single = l->selectionMode() == QAbstractItemView::SingleSelection;
  SHORT after = IndexOf(mp1);
  int start = single || after == LIT_FIRST ? 0 : after + 1;
  for (int row : SelectedRows(l))
    if (row >= start) return static_cast<MRESULT>(row);
  return MRFROMLONG(LIT_NONE);
}

MRESULT ListSetItemText(ListRows& rows, MPARAM mp1, MPARAM mp2) {
  const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
  if (!HasRow(rows, IndexOf(mp1)) || !text) return FALSE;
  rows.SetRow(IndexOf(mp1), RowOf(text));
  return TRUE;
}

MRESULT ListQueryItemTextLength(const ListRows& rows, MPARAM mp1) {
  return HasRow(rows, IndexOf(mp1)) ? static_cast<MRESULT>(rows.Bytes(IndexOf(mp1)).size())
                                    : MRFROMLONG(LIT_ERROR);
}

MRESULT ListQueryItemText(const ListRows& rows, MPARAM mp1, MPARAM mp2) {
  char* buffer = static_cast<char*>(PVOIDFROMMP(mp2));
  int size = SHORT2FROMMP(mp1);
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (!HasRow(rows, IndexOf(mp1))) return 0;
  std::string bytes = rows.Bytes(IndexOf(mp1));
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size) - 1, bytes.size());
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = '\0';
  return static_cast<MRESULT>(n);
}

MRESULT ListSearchString(const ListRows& rows, MPARAM mp1, MPARAM mp2) {
  const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
  if (!text) return MRFROMLONG(LIT_ERROR);
  int count = rows.count();
  if (count == 0) return MRFROMLONG(LIT_NONE);
  USHORT flags = SHORT1FROMMP(mp1);
  SHORT start = static_cast<SHORT>(SHORT2FROMMP(mp1));
  QString pattern = FromUtf8(text);
  Qt::CaseSensitivity cs = flags & LSS_CASESENSITIVE ? Qt::CaseSensitive : Qt::CaseInsensitive;
  // The search begins after the start item and wraps round to it.
  int first = start == LIT_FIRST || start < 0 || start >= count ? 0 : start + 1;
  for (int k = 0; k < count; ++k) {
    int i = (first + k) % count;
    QString t = rows.Text(i);
    bool match = (flags & LSS_SUBSTRING) ? t.contains(pattern, cs)
                 : (flags & LSS_PREFIX)  ? t.startsWith(pattern, cs)
                                         : QString::compare(t, pattern, cs) == 0;
    if (match) return static_cast<MRESULT>(i);
  }
  return MRFROMLONG(LIT_NONE);
}

MRESULT ListSetTopIndex(QListView* l, const ListRows& rows, MPARAM mp1) {
  if (!HasRow(rows, IndexOf(mp1))) return FALSE;
  l->scrollTo(rows.index(IndexOf(mp1)), QAbstractItemView::PositionAtTop);
  return TRUE;
}

MRESULT ListQueryTopIndex(QListView* l, const ListRows& rows) {
  return rows.count() ? static_cast<MRESULT>(l->verticalScrollBar()->value())
                      : MRFROMLONG(LIT_NONE);
}

MRESULT ListMessage(HWND w, ControlState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  QListView* l = s.list;
  if (!l || !s.rows) return 0;
  ListRows& rows = *s.rows;
  // Sorted inserts into a frozen list wait in s.pending; every other message
  // sees the list with them joined, and the count includes them.
  if (msg == LM_DELETEALL) s.pending.reset();
  if (msg == LM_QUERYITEMCOUNT)
    return static_cast<MRESULT>(rows.count() + (s.pending ? s.pending->size() : 0));
  if (!(msg == LM_INSERTITEM && IsSortedInsert(IndexOf(mp1)) && s.frozen)) FlushPending(s);
  switch (msg) {
    case LM_INSERTITEM:
      return ListInsertItem(rows, s, mp1, mp2);
    case LM_DELETEITEM:
      return ListDeleteItem(rows, s, mp1);
    case LM_DELETEALL:
      return ListDeleteAll(rows, s);
    case LM_SELECTITEM:
      return ListSelectItem(l, rows, mp1, mp2);
    case LM_QUERYSELECTION:
      return ListQuerySelection(l, mp1);
    case LM_SETITEMTEXT:
      return ListSetItemText(rows, mp1, mp2);
    case LM_QUERYITEMTEXTLENGTH:
      return ListQueryItemTextLength(rows, mp1);
    case LM_QUERYITEMTEXT:
      return ListQueryItemText(rows, mp1, mp2);
    case LM_SEARCHSTRING:
      return ListSearchString(rows, mp1, mp2);
    case LM_SETTOPINDEX:
      return ListSetTopIndex(l, rows, mp1);
    case LM_QUERYTOPINDEX:
      return ListQueryTopIndex(l, rows);
  }
  return 0;
}

MRESULT ControlProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ControlState* s = StateOf(hwnd);
  if (!s) return 0;
  switch (msg) {
    case WM_SETWINDOWPARAMS:
      UpdateText(hwnd, *s);
      return TRUE;
    case WM_DESTROY:
      Controls().erase(hwnd);
      return 0;
    case WM_PAINT:
      // Qt paints the control; nothing may stay pending for the queue.
      Resolve(hwnd)->invalid = QRegion();
      return 0;
  }
  switch (s->type) {
    case ControlType::PushButton:
    case ControlType::CheckBox:
    case ControlType::RadioButton:
      return ButtonMessage(hwnd, *s, msg, mp1, mp2);
    case ControlType::EntryField:
      return EntryMessage(hwnd, *s, msg, mp1, mp2);
    case ControlType::ListBox:
      return ListMessage(hwnd, *s, msg, mp1, mp2);
    default:
      return 0;
  }
}

}  // namespace

bool IsControlClass(PCSZ className) {
  if (!className) return false;
  for (PCSZ c : {WC_BUTTON, WC_STATIC, WC_ENTRYFIELD, WC_LISTBOX})
    if (std::strcmp(className, c) == 0) return true;
  return false;
}

HWND CreateControl(HWND parent, PCSZ className, PCSZ text, ULONG style, LONG x, LONG y, LONG cx,
                   LONG cy, HWND owner, USHORT id) {
  EnsureApplication();
  WindowRecord* p = Resolve(parent);
  if (!p || !IsControlClass(className)) return nullptr;
  WindowRecord* w = NewRecord(WindowKind::Control, parent, owner, id, style);
  w->className = className;
  w->proc = ControlProc;
  w->text = text ? text : "";
  ControlState& s = Controls()[w->handle];
  QWidget* parentWidget = p->widget;
  std::string cls = className;
  QWidget* widget;
  if (cls == WC_STATIC && (style & SS_PRIMARYSTYLES) == SS_GROUPBOX) {
    auto* g = new QGroupBox(ButtonText(w->text), parentWidget);
    s.type = ControlType::GroupBox;
    s.groupBox = g;
    widget = g;
  } else if (cls == WC_STATIC) {
    auto* label = new QLabel(parentWidget);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(LabelAlignment(style));
    label->setWordWrap(style & DT_WORDBREAK);
    label->setText(LabelText(w->text, style));
    s.type = ControlType::Static;
    s.label = label;
    widget = label;
  } else if (cls == WC_BUTTON) {
    ULONG primary = style & BS_PRIMARYSTYLES;
    if (primary == BS_CHECKBOX || primary == BS_AUTOCHECKBOX)
      widget = MakeCheckButton(w->handle, s, parentWidget, false);
    else if (primary == BS_RADIOBUTTON || primary == BS_AUTORADIOBUTTON)
      widget = MakeCheckButton(w->handle, s, parentWidget, true);
    else
      widget = MakePushButton(w->handle, s, parentWidget);
  } else if (cls == WC_ENTRYFIELD) {
    widget = MakeEntryField(w->handle, s, parentWidget);
  } else {
    widget = MakeListBox(w->handle, s, parentWidget);
  }
  w->widget = widget;

  QRect r = parentWidget ? ToQtRect(p, RECTL{x, y, x + cx, y + cy})
                         : QRect(x, WindowHeight(Desktop()) - (y + cy), cx, cy);
  if (s.type == ControlType::EntryField && (style & ES_MARGIN)) {
    // The margin lies around the given text rectangle, not inside it.
    int grow = std::max(2, (widget->sizeHint().height() - r.height() + 1) / 2);
    r.adjust(-grow, -grow, grow, grow);
  }
  widget->setGeometry(r);
  widget->setEnabled(w->enabled);
  if (s.type == ControlType::Static || s.type == ControlType::GroupBox)
    widget->setFocusPolicy(Qt::NoFocus);
  widget->installEventFilter(new ControlEvents(w->handle, widget));
  if (s.type == ControlType::GroupBox) widget->lower();
  // Hidden explicitly, so that showing the dialog does not show it too.
  widget->setVisible(w->visible);
  return w->handle;
}

bool IsPushButton(HWND hwnd) {
  ControlState* s = StateOf(hwnd);
  return s && s->type == ControlType::PushButton;
}

bool IsDefaultPushButton(HWND hwnd) {
  ControlState* s = StateOf(hwnd);
  return s && s->type == ControlType::PushButton && (Resolve(hwnd)->style & BS_DEFAULT);
}

bool TakesFocus(HWND hwnd) {
  ControlState* s = StateOf(hwnd);
  return s && s->type != ControlType::Static && s->type != ControlType::GroupBox &&
         Resolve(hwnd)->visible && Resolve(hwnd)->enabled;
}

}  // namespace platform

using namespace platform;

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget) return FALSE;
  if (ControlState* s = StateOf(hwnd)) {
    s->frozen = !enable;
    if (enable) FlushPending(*s);
  }
  w->widget->setUpdatesEnabled(enable != FALSE);
  if (enable) w->widget->update();
  return TRUE;
}

LONG PlatformListSidewaysRange(HWND list) {
  ControlState* s = StateOf(list);
  if (!s || !s->list) return 0;
  s->list->doItemsLayout();
  return s->list->horizontalScrollBar()->maximum();
}

std::string PlatformShownText(HWND hwnd, LONG item) {
  WindowRecord* w = Resolve(hwnd);
  if (!w || !w->widget) return {};
  ControlState* s = StateOf(hwnd);
  if (!s) return ToUtf8(w->widget->isWindow() ? w->widget->windowTitle() : QString());
  if (s->rows) {
    FlushPending(*s);
    return item >= 0 && item < s->rows->count() ? ToUtf8(s->rows->Text(static_cast<int>(item)))
                                                : std::string();
  }
  if (s->edit) return ToUtf8(s->edit->text());
  if (s->label) return ToUtf8(s->label->text());
  return {};
}
