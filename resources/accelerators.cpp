// The main window's accelerator table (id 1): function keys for Exit and the
// search commands, Ctrl+Insert for Copy.
#include <iterator>

#include "platform/window.h"
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

const AcceleratorEntry MAIN_KEYS[] = {
    {AF_VIRTUALKEY, VK_F3, IDM_EXIT},
    {AF_VIRTUALKEY, VK_F7, IDM_FIND},
    {AF_VIRTUALKEY, VK_F8, IDM_NEXT},
    {AF_VIRTUALKEY, VK_F9, IDM_REVERSE},
    {AF_VIRTUALKEY | AF_CONTROL, VK_INSERT, IDM_COPY},
};

}  // namespace

const AcceleratorTable PROGRAM_ACCELERATORS[] = {
    {ID_RESOURCE, MAIN_KEYS, std::size(MAIN_KEYS)},
};
const std::size_t PROGRAM_ACCELERATOR_COUNT = std::size(PROGRAM_ACCELERATORS);
