#include "editor/text_file_editor.h"

#include "store/para_list.h"

#include <new>

namespace vantel {
namespace {

// Each paragraph of the file goes through the editor's loader, which also paints the window
// once, when the text first fills it.
class TEditorSink : public TLineSink {
public:
    explicit TEditorSink(TVanCustomEditor& Editor) : FEditor(Editor) {}
    std::uint16_t AppendLine(const char* S, std::uint16_t Len) override {
        return FEditor.AppendText(S, Len);
    }
    std::size_t AppendLines(const TParaText* Lines, std::size_t Count,
                            std::uint16_t& Code) override {
        return FEditor.AppendLines(Lines, Count, Code);
    }

private:
    TVanCustomEditor& FEditor;
};

} // namespace

std::string RemoveTrailingDot(const std::string& Name) {
    if (Name.size() > 1 && Name.back() == '.')
        return Name.substr(0, Name.size() - 1);
    return Name;
}

TVanCustomTextFileEditor::TVanCustomTextFileEditor() = default;

void TVanCustomTextFileEditor::SetBackupExt(const std::string& Value) {
    FBackupExt = Value.substr(0, MaxBackupExtLength);
}

void TVanCustomTextFileEditor::SetFileName(const std::string& Value) {
    if (Value == FFileName)
        return;
    FIsOpen = false;
    FFileName = RemoveTrailingDot(Value);
}

void TVanCustomTextFileEditor::EmptyText() {
    ResetText(true);
    RefreshView(false);
    FLineEnd = TLineEnd::leLf;
    FFinalLineEnd = true;
    FIncomplete = false;
    FUtf8Bom = false;
}

void TVanCustomTextFileEditor::SetIsOpen(bool Value) {
    if (Value == FIsOpen || FFileName.empty())
        return;
    FIsOpen = Value;
    if (Value)
        LoadFile(FFileName);
    else
        EmptyText();
}

void TVanCustomTextFileEditor::LoadFile(const std::string& Name) {
    LoadFile(Name, std::nullopt);
}

void TVanCustomTextFileEditor::LoadFile(const std::string& Name,
                                        std::optional<TTextEncoding> Encoding) {
    if (Name.empty())
        return;
    FFileName = RemoveTrailingDot(Name);
    bool textReset = false;
    TLoadReport report;
    TFileState diskState;
    try {
        TBusyCursor busy(this);
        TInputFile file(FFileName);
        diskState = file.State();
        // Emptied also without a window: loading a file shows that file, never the old text with
        // the file appended. With a window, the emptied editor is painted at once.
        ResetText(HandleAllocated());
        textReset = true;
        TEditorSink sink(*this);
        report = file.ReadAll(sink, TReadOptions{Paras().ParaLengthLimit, TrimWhiteSpace()});
        RefreshView(true);
        file.Close();
    } catch (...) {
        // A partly loaded text must not stay: it could be saved over the file. When the file
        // could not even be opened, the text is emptied only if it came from an open file.
        const bool wasOpen = FIsOpen;
        FIsOpen = false;
        if (textReset || wasOpen)
            EmptyText();
        try {
            throw;
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    FIsOpen = true;
    FLineEnd = report.LineEnd;
    FFinalLineEnd = !report.NoFinalLineEnd;
    FIncomplete = report.Incomplete();
    FDiskName = FFileName;
    FDiskState = diskState;
    FUtf8Bom = report.Utf8Bom;
    SetEncoding(Encoding ? *Encoding : report.Utf8Bom || report.ValidUtf8 ? kUtf8 : kWindows1252);
    FLoadReport = report;
}

void TVanCustomTextFileEditor::SaveFile(const std::string& Name) {
    if (Name.empty())
        return;
    TFileState state;
    {
        TBusyCursor busy(this);
        try {
            TSaveOptions options;
            options.MakeBackup = MakeBackup;
            options.BackupExt = FBackupExt;
            options.Utf8Bom = FUtf8Bom && Encoding().IsUtf8();
            options.FinalLineEnd = FFinalLineEnd;
            state = SaveTextFile(Name, Paras(), FLineEnd, options);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
    }
    FDiskName = RemoveTrailingDot(Name);
    FDiskState = state;
    FIncomplete = false;
    SetModified(false);
}

TDiskChange TVanCustomTextFileEditor::CheckDisk() const {
    if (FDiskName.empty() || FDiskName != FFileName)
        return TDiskChange::dcNone;
    const TFileState now = FileStateOf(FDiskName);
    if (now == FDiskState)
        return TDiskChange::dcNone;
    return now.Exists || !FDiskState.Exists ? TDiskChange::dcChanged : TDiskChange::dcDeleted;
}

void TVanCustomTextFileEditor::AcknowledgeDisk() {
    if (FFileName.empty())
        return;
    FDiskName = FFileName;
    FDiskState = FileStateOf(FFileName);
}

void TVanCustomTextFileEditor::RememberDiskState(const TFileState& State) {
    FDiskName = FFileName;
    FDiskState = State;
}

void TVanCustomTextFileEditor::Attach(TVanCustomEditor* Editor) {
    if (Editor == nullptr)
        return;
    auto* other = dynamic_cast<TVanCustomTextFileEditor*>(Editor);
    if (other == nullptr)
        throw EInvalidCast();
    TVanCustomEditor::Attach(Editor);
    FFileName = other->FFileName;
    FLineEnd = other->FLineEnd;
    FFinalLineEnd = other->FFinalLineEnd;
    FIncomplete = other->FIncomplete;
    FDiskName = other->FDiskName;
    FDiskState = other->FDiskState;
    FUtf8Bom = other->FUtf8Bom;
}

} // namespace vantel
