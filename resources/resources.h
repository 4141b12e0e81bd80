// The program's own resource module: string table, menu, accelerator table, icon,
// dialog templates, bitmaps and text resources. Register it once at start-up with
// DosRegisterResources(&ProgramResources()).
#pragma once

#include "platform/resources.h"
#include "resources/ids.h"

const ResourceModule& ProgramResources();
