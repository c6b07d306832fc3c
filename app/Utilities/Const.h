#pragma once
// The storage roots of the app. The external storage root is set once at
// start-up (on this desktop it is the user's data directory) and kept for the
// rest of the run.

#include <string>

class Const {
public:
    // The external storage root.
    static std::string RootPath();
    // The external storage root joined with "Storage": the file store's local
    // folder and the picture cache.
    static std::string StoragePath();
    // The app's private persistent data folder; the local files use it when
    // a caller passes an empty root.
    static std::string PrivateDataFolder();

    static void SetExternalStorageRoot(std::string path);
    static void SetPrivateDataFolder(std::string path);
};
