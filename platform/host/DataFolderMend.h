#pragma once

namespace platform::host {

// At each start of a program that holds its data folder's claim (Home's
// root), before anything reads the folder: what killed runs left there is
// finished or removed. The store's mends come first, through the program's
// store entry (an update whose move had begun is finished, its staging
// folders and downloads go); then the temporary copies that killed writes of
// the settings, the device's identifier and saved photos left.
void mendDataFolder();

}  // namespace platform::host
