#pragma once
// The file picker, drawn in the window as a panel: a title, a path line the
// customer can type into, the way up to the parent folder, the list of the
// folder's sub-folders and of the files of the kind asked for, and cancel.
// It is opened for one file; the chosen path, or an empty one when the
// customer cancelled, goes to the callback once, and the picker hides.
// Only an existing file of the asked kind can be chosen: the list shows no
// other, and a typed path to another file is refused with a line that says so.
//
// A template builds the widgets and wires them (with RowBuilder, which makes
// one list row); the picker fills them. The list is virtual: it keeps as
// many rows as fit its viewport and gives them the entries scrolled into
// sight, so a folder of thousands of files costs the same as a few rows.
// Each row is named after the entry it shows, so a script clicks "photos".
//
// Keyboard: typing goes to the path line, which starts as the folder's path
// with a trailing "/"; Enter opens the folder or chooses the file the line
// names (relative to the folder shown; "..", "~" work); Up, Down, Page Up and
// Page Down move the highlight through the list and write the highlighted
// entry into the path line; Escape (the back key) cancels.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/widgets/Color.h"
#include "platform/files/FolderListing.h"

namespace engine {
class Button;
class Image;
class InputField;
class Object;
class ScrollRect;
class Text;
} // namespace engine

namespace platform {

enum class FileBrowserViewMode { Portrait, Landscape };

class FileBrowser : public engine::Behaviour {
public:
    struct Row {
        engine::Ref<engine::Object> Root; // placed by the picker: full width, RowHeight tall
        engine::Ref<engine::Button> Button;
        engine::Ref<engine::Image> Background;
        engine::Ref<engine::Text> Label;
    };
    using OnSelected = std::function<void(const std::string& path)>;

    // --- wired by the template ---
    engine::Ref<engine::Object> Card; // the panel; its size follows the view mode
    engine::Ref<engine::Text> TitleText;
    engine::Ref<engine::InputField> PathInputField;
    engine::Ref<engine::Text> MessageText; // why a path was refused, or that the folder is empty
    engine::Ref<engine::ScrollRect> List;  // its content holds the rows
    engine::Ref<engine::Button> UpButton, OpenButton, CancelButton;
    std::function<Row(engine::Object& content)> RowBuilder;
    engine::Color RowColor = engine::Color::White();
    engine::Color HighlightColor{0.9f, 0.93f, 1, 1};
    engine::Color FolderTextColor{0.1f, 0.1f, 0.1f, 1};
    engine::Color FileTextColor{0.25f, 0.25f, 0.25f, 1};

    void Awake() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

    // The view (Portrait: the whole screen, taller rows) and where the next
    // opening starts: a folder, a file (its folder), or a place that no longer
    // exists (the nearest folder above it that does); empty: the home folder.
    void SetupFileBrowser(FileBrowserViewMode mode, const std::string& startFolder);
    // Shows the picker for one file with that extension ("jpg" also takes
    // ".jpeg", in any letter case). An open picker is cancelled first.
    void OpenFilePanel(const std::string& extension, OnSelected onSelected);
    bool IsOpen() const { return static_cast<bool>(_onSelected); }

    // --- what the widgets and keys do ---
    void OpenFolder(const std::string& folder);
    void GoUp();
    // Opens the folder or chooses the file the path line names.
    void SubmitPath();
    void Cancel();
    void MoveHighlight(int by);

    // --- for tests and benchmarks ---
    const FolderListing& Listing() const { return _listing; }
    const std::string& CurrentFolder() const { return _listing.Folder; }
    std::size_t EntryCount() const { return _listing.Folders.size() + _listing.Files.size(); }
    // The index of the highlighted entry (folders first, then files); -1: none.
    int Highlighted() const { return _highlight; }
    std::size_t RowCount() const { return _rows.size(); }
    // Gives the rows the entries in sight now (LateUpdate does it every frame).
    void RefreshRows();

private:
    bool IsFolderEntry(std::size_t index) const { return index < _listing.Folders.size(); }
    const std::string& EntryName(std::size_t index) const;
    std::string EntryPath(std::size_t index) const;
    void Activate(std::size_t index);
    void Finish(const std::string& path);
    void SayMessage(const std::string& text);
    void PlaceCard();
    float RowHeight() const;
    void ScrollToHighlight();

    FileBrowserViewMode _mode = FileBrowserViewMode::Portrait;
    std::string _startFolder;
    FileFilter _filter;
    FolderListing _listing;
    OnSelected _onSelected;
    int _highlight = -1;
    std::vector<Row> _rows;
    std::vector<long> _rowIndex; // the entry each row shows; -1: none
    long _firstShown = -1;
    int _shownHighlight = -2;
    long _listingVersion = 0, _shownVersion = -1;
    bool _submittedThisFrame = false;
};

} // namespace platform
