#pragma once
// The storage roots of the app. They come from the platform's data paths (on
// this desktop the external storage root is the user's data directory); a
// root set here takes their place for the rest of the run.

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

    // An empty text goes back to the platform's path.
    static void SetExternalStorageRoot(std::string path);
    static void SetPrivateDataFolder(std::string path);
};
