// The main window's accelerator table (id 1): function keys for Exit and the
// search commands, Ctrl+Insert for Copy; beside them, the keys this desktop's
// programs use for the same commands, and Ctrl+L for Go To. The menus show both.
#include <iterator>

#include "platform/window.h"
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

const AcceleratorEntry MAIN_KEYS[] = {
    {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
    {AF_VIRTUALKEY, VK_F5, IDM_RELOAD},
    {AF_VIRTUALKEY, VK_F7, IDM_FIND},
    {AF_VIRTUALKEY, VK_F8, IDM_NEXT},
    {AF_VIRTUALKEY, VK_F9, IDM_REVERSE},
    {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'O', IDM_OPEN},
    {AF_CHAR | AF_CONTROL, 'F', IDM_FIND},
    {AF_CHAR | AF_CONTROL, 'G', IDM_NEXT},
    {AF_CHAR | AF_CONTROL | AF_SHIFT, 'G', IDM_REVERSE},
    {AF_CHAR | AF_CONTROL, 'C', IDM_COPY},
    {AF_CHAR | AF_CONTROL, 'A', IDM_SELECTALL},
    {AF_CHAR | AF_CONTROL, 'L', IDM_GOTO},
    {AF_CHAR | AF_CONTROL, 'Q', IDM_EXIT},
    {AF_CHAR | AF_CONTROL, 'R', IDM_RELOAD},
};

}  // namespace

const AcceleratorTable PROGRAM_ACCELERATORS[] = {
    {ID_RESOURCE, MAIN_KEYS, std::size(MAIN_KEYS)},
};
const std::size_t PROGRAM_ACCELERATOR_COUNT = std::size(PROGRAM_ACCELERATORS);
