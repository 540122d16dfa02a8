#include "editor/text_file_editor.h"

#include "editor/char_count.h"
#include "store/para_list.h"
#include "textfile/background_load.h"

#include <chrono>
#include <new>

namespace vantel {
namespace {

// Each paragraph of the file goes through the editor's loader, which also paints the window
// once, when the text first fills it.
// Passes a save's bytes on and tells the editor's OnSaveProgress every few megabytes.
class TProgressOutput : public TOutput {
public:
    TProgressOutput(TOutput& Out, std::int64_t Total,
                    const std::function<void(std::int64_t, std::int64_t)>& Progress)
        : FOut(Out), FTotal(Total), FProgress(Progress) {}
    void Write(const char* Data, std::size_t Len) override {
        FOut.Write(Data, Len);
        FDone += static_cast<std::int64_t>(Len);
        if (FDone >= FNext) {
            FNext = FDone + Step;
            FProgress(FDone, FTotal);
        }
    }

private:
    static constexpr std::int64_t Step = std::int64_t{4} << 20;
    TOutput& FOut;
    std::int64_t FTotal;
    const std::function<void(std::int64_t, std::int64_t)>& FProgress;
    std::int64_t FDone = 0;
    std::int64_t FNext = Step;
};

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

TVanCustomTextFileEditor::~TVanCustomTextFileEditor() {
    // The window may be on its way out: the load only stops, and the text adopts the nodes it
    // took; a re-wrap owed meanwhile is made for the views that keep the text, if any do.
    if (!FLoad)
        return;
    SetHost(nullptr);
    FLoad->Finish(*FLoadInto);
    FLoad.reset();
    if (FLoadInto.use_count() > (FLoadInto == ParaList ? 2 : 1))
        FLoadInto->SetLoading(false);
}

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
    CancelLoad();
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
    CancelLoad();
    FFileName = RemoveTrailingDot(Name);
    bool textReset = false;
    TLoadReport report;
    TFileState diskState;
    try {
        TBusyCursor busy(this);
        auto file = std::make_unique<TInputFile>(FFileName);
        diskState = file->State();
        // Emptied also without a window: loading a file shows that file, never the old text with
        // the file appended. With a window, the emptied editor is painted at once.
        ResetText(HandleAllocated() && diskState.Size <= BackgroundLoadFrom);
        textReset = true;
        if (diskState.Size > BackgroundLoadFrom) {
            // The first piece is shown before this returns; the rest comes through PollLoad.
            // The reading thread sums what the status bar's character count needs.
            auto load = std::make_unique<TBackgroundLoad>(
                std::move(file), *ParaList, TrimWhiteSpace(),
                [](const char* S, std::uint16_t Len) -> std::int64_t {
                    return Utf8Surplus(S, Len);
                });
            FLoadInto = ParaList;
            FLoadInto->SetLoading(true);
            FLoad = std::move(load);
            FLoadEncoding = Encoding;
            FIsOpen = true;
            FDiskName = FFileName;
            FDiskState = diskState;
            FIncomplete = false;
            FLoadReport = TLoadReport{};
            FLoad->WaitForFirstPiece(std::chrono::milliseconds(200));
            const bool ended = FLoad->TakeInto(*FLoadInto);
            ViewsTextGrew(1, FLoad->WeightTaken());
            // Shown as UTF-8 when what arrived first is; the end of the load decides.
            bool utf8 = true;
            FLoadInto->ForEachPara([&](const TParaNode& node) {
                utf8 = utf8 && IsValidUtf8(std::string_view(node.GetText(), node.TextLen));
            });
            SetEncoding(Encoding ? *Encoding : utf8 ? kUtf8 : kWindows1252);
            if (ended)
                EndLoad(false);
            else
                RefreshView(true);
            return;
        }
        TEditorSink sink(*this);
        report = file->ReadAll(sink, TReadOptions{Paras().ParaLengthLimit, TrimWhiteSpace()});
        RefreshView(true);
        file->Close();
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
    FDiskName = FFileName;
    FDiskState = diskState;
    TakeLoadReport(report, true);
    SetEncoding(Encoding ? *Encoding : report.Utf8Bom || report.ValidUtf8 ? kUtf8 : kWindows1252);
}

void TVanCustomTextFileEditor::TakeLoadReport(const TLoadReport& Report, bool Whole) {
    FLineEnd = Report.LineEnd;
    // A text cut short ends where a line ended.
    FFinalLineEnd = !Whole || !Report.NoFinalLineEnd;
    FIncomplete = !Whole || Report.Incomplete();
    FUtf8Bom = Report.Utf8Bom;
    FLoadReport = Report;
}

std::int64_t TVanCustomTextFileEditor::LoadedBytes() const {
    return FLoad ? FLoad->BytesTaken() : 0;
}

std::int64_t TVanCustomTextFileEditor::LoadSize() const {
    return FLoad ? FLoad->State().Size : 0;
}

bool TVanCustomTextFileEditor::GetReadOnly() const {
    return TVanCustomEditor::GetReadOnly() || Paras().Loading();
}

bool TVanCustomTextFileEditor::PollLoad() {
    if (!FLoad)
        return false;
    const std::int32_t oldLines = FLoadInto->LineCount;
    bool ended = false;
    try {
        ended = FLoad->TakeInto(*FLoadInto);
    } catch (const std::bad_alloc&) {
        // No room to take more: what is shown stays, as after Esc.
        CancelLoad();
        return true;
    }
    if (FLoadInto == ParaList && FLoadInto->LineCount != oldLines)
        ViewsTextGrew(oldLines, FLoad->WeightTaken());
    if (ended)
        EndLoad(false);
    return ended;
}

void TVanCustomTextFileEditor::CancelLoad() {
    if (FLoad)
        EndLoad(true);
}

void TVanCustomTextFileEditor::EndLoad(bool Cancelled) {
    const bool whole = FLoad->Finish(*FLoadInto);
    const std::exception_ptr error = FLoad->Error();
    const TLoadReport report = FLoad->Report();
    FLoad.reset();
    const std::shared_ptr<TParaList> into = std::move(FLoadInto);
    FLoadInto.reset();
    if (into != ParaList) {
        // The text was replaced meanwhile; the loaded one is no one's any more.
        into->SetLoading(false);
        return;
    }
    if (error && !Cancelled) {
        // As when LoadFile raises: a partly loaded text must not stay.
        into->SetLoading(false);
        FIsOpen = false;
        EmptyText();
        std::rethrow_exception(error);
    }
    // A change of the layout asked for meanwhile re-wraps the text now.
    into->SetLoading(false);
    TakeLoadReport(report, whole);
    if (!FLoadEncoding) {
        const TTextEncoding encoding = report.Utf8Bom || report.ValidUtf8 ? kUtf8 : kWindows1252;
        if (encoding.IsUtf8() != Encoding().IsUtf8())
            SetEncoding(encoding);
    }
    RefreshView(false);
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
            if (Loading())
                throw EInOutError("it is still being loaded", RemoveTrailingDot(Name),
                                  TFileOp::foSave);
            if (!OnSaveProgress) {
                state = SaveTextFile(Name, Paras(), FLineEnd, options);
            } else {
                const TParaList& list = Paras();
                state = SaveFileAtomically(
                    Name,
                    [&](TOutput& out) {
                        TProgressOutput progress(out, list.ByteCount, OnSaveProgress);
                        WriteText(list, FLineEnd, progress, options.Utf8Bom, FFinalLineEnd);
                    },
                    options);
            }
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
