// The print thread's entry, for StartPrintJob.
#pragma once

// argument is the PrintJob the thread runs.
void PrintThread(void* argument);
