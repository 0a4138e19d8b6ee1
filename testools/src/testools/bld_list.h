#pragma once
// The driver libraries ("BLD") and the ports of the product's COM server, as string lists.
#include "TesTools.h"

namespace testools {

// Replaces the list by the driver libraries that have an identifier >= 0 and a file name, each
// as "name=file" with the identifier as its associated integer. A missing BLD key leaves the
// list as it was.
void FillBLDList(TStringList* list);
// Creates the list when `list` is null, else empties it, and fills it with the ports in the
// numeric order of their value names.
void CreateAndReadPortList(TStringList*& list);
// Stores the list's lines as the ports "0", "1", ... in list order, then frees the list and
// nulls the reference. A null reference stores nothing.
void WriteAndFreePortList(TStringList*& list);

// Frees a list that the library created.
void FreeStringList(TStringList* list);

}  // namespace testools
