/*
 * Runs a file picker panel from opening to a single answer. OpenFilePanel stores the callback,
 * whose presence is what counts as open, lists a folder and takes the back key; Finish undoes this
 * and hands over the path. Clicks and Enter lead either to OpenFolder, which replaces the listing,
 * or to Finish. Drawing is kept apart: RefreshRows compares the listing version, scroll position
 * and highlight with what it last showed, and rebinds a small set of reused rows when one of them
 * differs.
 */
#include "platform/host/FileBrowser.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/input/EventSystem.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/Text.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The path line of a folder: its path with a trailing "/", so a typed name lands inside it.
std::string FolderLine(const std::string& folder) { return folder == "/" ? folder : folder + "/"; }

// The root already ends in a slash, so "a" in "/" gives "/a" and not "//a".
std::string JoinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

// Wires the widgets the template has set, so they must be assigned before this runs. The listeners
// hold a Ref and ask it again at each call, so they do nothing once it no longer yields the
// picker.
void FileBrowser::Awake() {
    engine::Ref<FileBrowser> self(this);
    auto on = [self](void (FileBrowser::*operation)()) {
        return [self, operation] {
            if (auto* picker = self.Get()) (picker->*operation)();
        };
    };
    if (auto* up = UpButton.Get()) up->OnClick.AddListener(on(&FileBrowser::GoUp));
    if (auto* open = OpenButton.Get()) open->OnClick.AddListener(on(&FileBrowser::SubmitPath));
    if (auto* cancel = CancelButton.Get()) cancel->OnClick.AddListener(on(&FileBrowser::Cancel));
    if (auto* path = PathInputField.Get()) {
        path->OnSubmit.AddListener([self](const std::string&) {
            auto* picker = self.Get();
            if (!picker || !picker->IsOpen()) return;
            // Set before submitting, because Update can see the same Enter key in this frame and
            // would submit again, by then with a path line that OpenFolder has rewritten.
            picker->_submittedThisFrame = true;
            picker->SubmitPath();
        });
    }
    PlaceCard();
    GetObject()->SetActive(false);
}

void FileBrowser::OnDestroy() {
    if (auto* events = engine::EventSystem::Current()) events->RemoveBackKeyConsumer(this);
}

// The layout changes at once, the folder counts from the next OpenFilePanel. Call it while the
// picker is closed: Finish overwrites the start folder with the one shown.
void FileBrowser::SetupFileBrowser(FileBrowserViewMode mode, const std::string& startFolder) {
    _mode = mode;
    _startFolder = startFolder;
    PlaceCard();
}

void FileBrowser::PlaceCard() {
    auto* card = Card.Get();
    if (!card) return;
    if (_mode == FileBrowserViewMode::Portrait) {
        card->Rect().StretchToParent();
    } else {
        card->Rect().SetAnchors({0.04f, 0.2f}, {0.96f, 0.8f});
        card->Rect().SetOffsets({0, 0}, {0, 0});
    }
    // The listing version starts at 0 and only rises, so -1 never matches it and the next
    // RefreshRows resizes the content and places the rows again.
    _shownVersion = -1; // the rows take the new height
}

float FileBrowser::RowHeight() const { return _mode == FileBrowserViewMode::Portrait ? 48.0f : 36.0f; }

// The callback must hold a function, because IsOpen tests nothing else. Cancelling an open picker
// gives its caller the empty path before the new request is stored.
void FileBrowser::OpenFilePanel(const std::string& extension, OnSelected onSelected) {
    if (IsOpen()) Cancel();
    _filter = FileFilter(extension);
    _onSelected = std::move(onSelected);
    // A file chosen with Enter closes the picker before Update clears this flag; left set, it
    // could swallow an Enter in the first frame of the new opening.
    _submittedThisFrame = false;
    // An empty Folder is how OpenFolder recognises a first opening.
    _listing = {};
    if (auto* title = TitleText.Get()) title->SetText(_filter.TakesEverything() ? "Choose a file" : "Choose a file (" + _filter.Describe() + ")");
    GetObject()->SetActive(true);
    OpenFolder(NearestFolder(_startFolder, HomeFolder()));
    engine::Ref<FileBrowser> self(this);
    engine::EventSystem::Of(GetScene()).AddBackKeyConsumer(this, [self] {
        auto* picker = self.Get();
        if (!picker || !picker->IsOpen()) return false;
        picker->Cancel();
        return true;
    });
    if (auto* path = PathInputField.Get()) path->Focus();
}

// Lists into a local first, so a folder that cannot be read leaves the shown listing, path line
// and highlight as they are.
void FileBrowser::OpenFolder(const std::string& folder) {
    FolderListing next = ListFolder(folder, _filter);
    if (!next.Ok()) {
        // Stay where the customer was; the first opening falls back to the home folder.
        if (!_listing.Folder.empty()) {
            SayMessage(next.Status.Message);
            return;
        }
        FolderListing home = ListFolder(HomeFolder(), _filter);
        next = home.Ok() ? std::move(home) : ListFolder("/", _filter);
    }
    _listing = std::move(next);
    // Makes RefreshRows rebind rows whose index stays the same: entry 0 is another entry in
    // another folder.
    ++_listingVersion;
    _highlight = -1;
    if (auto* path = PathInputField.Get()) path->SetTextWithoutNotify(FolderLine(_listing.Folder));
    SayMessage(EntryCount() == 0 ? "No folders or " + _filter.Describe() + " files here" : std::string());
    if (auto* list = List.Get()) list->SetVerticalNormalizedPosition(1);
    RefreshRows();
}

void FileBrowser::GoUp() {
    if (!IsOpen() || _listing.Folder == "/") return;
    // For "/a/b" the parent is "/a". This relies on Folder having no trailing slash, as
    // parent_path would then remove only the slash.
    OpenFolder(fs::path(_listing.Folder).parent_path().string());
}

void FileBrowser::SubmitPath() {
    if (!IsOpen()) return;
    const std::string typed = PathInputField ? PathInputField->GetText() : std::string();
    const std::string path = ResolvePath(typed, _listing.Folder);
    std::error_code error;
    // Reports on a link's target, so a link to a folder opens like a folder. With the error code a
    // failure ends in a message instead of an exception.
    auto status = fs::status(path, error);
    if (fs::is_directory(status)) {
        OpenFolder(path);
        if (auto* field = PathInputField.Get()) field->Focus();
        return;
    }
    if (!fs::exists(status)) {
        SayMessage("There is no file or folder " + path);
        return;
    }
    // A typed path bypasses the filtered list, so the kind is checked again here.
    if (!fs::is_regular_file(status) || !_filter.Matches(fs::path(path).filename().string())) {
        SayMessage("Only " + _filter.Describe() + " files can be chosen");
        return;
    }
    Finish(path);
}

void FileBrowser::Cancel() {
    if (IsOpen()) Finish("");
}

// The one way out for both a choice and a cancel; an empty path means cancelled.
void FileBrowser::Finish(const std::string& path) {
    // Taken out first, so the picker already counts as closed when the callback runs and the
    // callback cannot be called twice.
    OnSelected onSelected = std::move(_onSelected);
    _onSelected = nullptr;
    // The next opening starts where this one ended.
    if (!_listing.Folder.empty()) _startFolder = _listing.Folder;
    if (auto* field = PathInputField.Get()) field->Blur();
    engine::EventSystem::Of(GetScene()).RemoveBackKeyConsumer(this);
    GetObject()->SetActive(false);
    // Comes last because the callback may open the picker again; hiding the object after it would
    // hide that new opening.
    if (onSelected) onSelected(path);
}

void FileBrowser::SayMessage(const std::string& text) {
    auto* message = MessageText.Get();
    if (!message) return;
    message->SetText(text);
    message->GetObject()->SetActive(!text.empty());
}

// Indexes run through the folders, then the files: with 3 folders, index 4 is Files[1]. The index
// must be below EntryCount.
const std::string& FileBrowser::EntryName(std::size_t index) const {
    return IsFolderEntry(index) ? _listing.Folders[index] : _listing.Files[index - _listing.Folders.size()];
}

std::string FileBrowser::EntryPath(std::size_t index) const { return JoinPath(_listing.Folder, EntryName(index)); }

void FileBrowser::Activate(std::size_t index) {
    if (!IsOpen() || index >= EntryCount()) return;
    if (IsFolderEntry(index)) OpenFolder(EntryPath(index));
    else Finish(EntryPath(index));
}

void FileBrowser::MoveHighlight(int by) {
    const int count = static_cast<int>(EntryCount());
    if (!IsOpen() || count == 0 || by == 0) return;
    // With no highlight yet, Down enters at the first entry and Up at the last. A page of 10 over
    // 4 entries goes to index 3 downwards and to index 0 upwards.
    if (_highlight < 0) _highlight = by > 0 ? std::min(by, count) - 1 : std::max(count + by, 0);
    else _highlight = std::clamp(_highlight + by, 0, count - 1);
    if (auto* path = PathInputField.Get()) path->SetTextWithoutNotify(EntryPath(static_cast<std::size_t>(_highlight)));
    ScrollToHighlight();
}

// Scrolls no further than needed to bring the whole highlighted row into view, and not at all when
// it is in view already.
void FileBrowser::ScrollToHighlight() {
    auto* list = List.Get();
    if (!list || _highlight < 0) return;
    const float viewHeight = list->Viewport()->Rect().LaidOutRect().height;
    const float range = std::max(0.0f, static_cast<float>(EntryCount()) * RowHeight() - viewHeight);
    // Everything fits, and the division by range below would be by zero.
    if (range <= 0) return;
    const float top = static_cast<float>(_highlight) * RowHeight();
    float offset = list->ScrollOffset().y;
    if (top < offset) offset = top;
    else if (top + RowHeight() > offset + viewHeight) offset = top + RowHeight() - viewHeight;
    else return;
    // Position 1 is the top and 0 the bottom. With 100 rows of 48 in a view of 480 the range is
    // 4320; row 12 ends at 624, so the offset becomes 144 and the position about 0.967.
    list->SetVerticalNormalizedPosition(1 - std::clamp(offset, 0.0f, range) / range);
}

void FileBrowser::Update() {
    if (!IsOpen()) return;
    auto& events = engine::EventSystem::Of(GetScene());
    // Whole rows in view: 500 / 36 gives 13. At least 1, so that the page keys still move in a
    // very low view.
    const int page = std::max(1, static_cast<int>(std::floor(List ? List->Viewport()->Rect().LaidOutRect().height / RowHeight() : 1)));
    if (events.KeyDownThisFrame(engine::Key::Down)) MoveHighlight(1);
    if (events.KeyDownThisFrame(engine::Key::Up)) MoveHighlight(-1);
    if (events.KeyDownThisFrame(engine::Key::PageDown)) MoveHighlight(page);
    if (events.KeyDownThisFrame(engine::Key::PageUp)) MoveHighlight(-page);
    // Enter in the focused path line has submitted it already.
    if (events.KeyDownThisFrame(engine::Key::Enter) && !_submittedThisFrame) SubmitPath();
    _submittedThisFrame = false;
}

// Scrolling and MoveHighlight do not refresh the rows themselves; this call picks up their
// changes.
void FileBrowser::LateUpdate() { RefreshRows(); }

void FileBrowser::RefreshRows() {
    auto* list = List.Get();
    auto* content = list ? list->Content() : nullptr;
    if (!content || !RowBuilder) return;
    const float rowHeight = RowHeight();
    const long count = static_cast<long>(EntryCount());
    // The content is as tall as all entries together, though few rows exist, so the scroll range
    // is right: 1000 entries of 48 make 48000.
    if (_shownVersion != _listingVersion) {
        content->Rect().SetAnchors({0, 0}, {1, 0});
        content->Rect().SetOffsets({0, 0}, {0, static_cast<float>(count) * rowHeight});
    }
    // One row more than fit, for the one half out at each end while scrolling.
    const float viewHeight = list->Viewport()->Rect().LaidOutRect().height;
    // A view of 500 with rows of 48 wants 11 + 1 = 12. Rows are added when the view grows and are
    // kept when it shrinks.
    const std::size_t wanted = static_cast<std::size_t>(std::max(1.0f, std::ceil(viewHeight / rowHeight) + 1));
    bool grown = false;
    engine::Ref<FileBrowser> self(this);
    while (_rows.size() < wanted) {
        Row row = RowBuilder(*content);
        if (!row.Root) return;
        row.Root->Rect().SetAnchors({0, 0}, {1, 0});
        const std::size_t slot = _rows.size();
        if (auto* button = row.Button.Get()) {
            // Captures the slot and not an entry, because the row is reused; the entry is looked
            // up at the click.
            button->OnClick.AddListener([self, slot] {
                auto* picker = self.Get();
                if (picker && slot < picker->_rowIndex.size() && picker->_rowIndex[slot] >= 0)
                    picker->Activate(static_cast<std::size_t>(picker->_rowIndex[slot]));
            });
        }
        _rows.push_back(std::move(row));
        // Neither an entry nor -1, so the loop below is sure to fill or hide the new row. With -1
        // a surplus row would stay visible.
        _rowIndex.push_back(-2);
        grown = true;
    }
    // An offset of 100 with rows of 48 starts at entry 2. A negative offset counts as the top.
    const long first = std::max(0L, static_cast<long>(std::floor(list->ScrollOffset().y / rowHeight)));
    if (!grown && first == _firstShown && _shownVersion == _listingVersion && _shownHighlight == _highlight) return;
    for (std::size_t slot = 0; slot < _rows.size(); ++slot) {
        const Row& row = _rows[slot];
        auto* root = row.Root.Get();
        if (!root) continue;
        const long index = first + static_cast<long>(slot);
        if (index >= count) {
            if (_rowIndex[slot] != -1) {
                root->SetActive(false);
                // Drops the old entry's name, so a search by name does not find a row that no
                // longer shows it.
                root->SetName("Row");
                _rowIndex[slot] = -1;
            }
            continue;
        }
        const auto entry = static_cast<std::size_t>(index);
        const bool folder = IsFolderEntry(entry);
        if (_rowIndex[slot] != index || _shownVersion != _listingVersion) {
            root->SetName(EntryName(entry));
            root->Rect().SetOffsets({0, static_cast<float>(index) * rowHeight}, {0, static_cast<float>(index + 1) * rowHeight});
            if (auto* label = row.Label.Get()) {
                label->SetText(folder ? EntryName(entry) + "/" : EntryName(entry));
                label->SetColor(folder ? FolderTextColor : FileTextColor);
                label->SetBold(folder);
            }
            root->SetActive(true);
            _rowIndex[slot] = index;
        }
        // Set outside the check above, since the highlight can move while the row keeps its entry.
        if (auto* background = row.Background.Get()) background->SetColor(index == _highlight ? HighlightColor : RowColor);
    }
    // Recorded after the loop, which still compares the old version with the new one.
    _firstShown = first;
    _shownVersion = _listingVersion;
    _shownHighlight = _highlight;
}

} // namespace platform
