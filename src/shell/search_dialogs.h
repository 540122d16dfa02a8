#pragma once

#include "editor/text_encoding.h"

#include "editor/match_count.h"
#include "editor/search.h"

#include <QDialog>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vantel {

// What the search commands need of the editor they act on: the active window's ActiveEditor.
// Texts are bytes of the 8-bit character set.
class TSearchTarget {
public:
    virtual ~TSearchTarget() = default;
    virtual bool Search(const std::string& findText, std::uint8_t options) = 0;
    virtual std::int32_t Replace(const std::string& findText, const std::string& replaceText,
                                 std::uint8_t options) = 0;
    virtual std::int32_t LineCount() const = 0;
    // May raise for a line outside 1..LineCount.
    virtual void SetCaretPosition(std::int32_t line, std::int16_t col) = 0;
    // Marks every match in the view (an empty text: none).
    virtual void MarkMatches(const std::string& /*findText*/, std::uint8_t /*options*/) {}
    // How many matches the whole text holds with these options; -1 when not known.
    virtual std::int32_t CountMatches(const std::string& /*findText*/, std::uint8_t /*options*/) {
        return -1;
    }
    // The encoding the search and replacement texts are given in.
    virtual TTextEncoding Encoding() const { return {}; }
    // Where a match found just now is on the screen (global coordinates): the caret's row with
    // one row above and below it, across the view; nullopt when not known.
    virtual std::optional<QRect> MatchRowsOnScreen() const { return std::nullopt; }
};

// Adapts any editor with the editor's search operations; instantiated where the editor class
// is known, so that this header does not depend on it.
template <class TEditor> class TEditorSearchTarget final : public TSearchTarget {
public:
    // `view`: the widget the editor paints into, for MatchRowsOnScreen (none: not known).
    explicit TEditorSearchTarget(TEditor& editor, const QWidget* view = nullptr)
        : FEditor(editor), FView(view) {}
    TTextEncoding Encoding() const override { return FEditor.Encoding(); }
    bool Search(const std::string& findText, std::uint8_t options) override {
        return FEditor.Search(findText, options);
    }
    std::int32_t Replace(const std::string& findText, const std::string& replaceText,
                         std::uint8_t options) override {
        return FEditor.Replace(findText, replaceText, options);
    }
    std::int32_t LineCount() const override { return FEditor.LineCount(); }
    void SetCaretPosition(std::int32_t line, std::int16_t col) override {
        FEditor.SetCaretPosition(line, col);
    }
    void MarkMatches(const std::string& findText, std::uint8_t options) override {
        FEditor.SetMarkedText(findText, (options & soMatchCase) != 0, (options & soWholeWord) != 0);
    }
    std::int32_t CountMatches(const std::string& findText, std::uint8_t options) override {
        return vantel::CountMatches(FEditor.Paras(), findText, (options & soMatchCase) != 0,
                                    (options & soWholeWord) != 0, FEditor.WordDelimiters(),
                                    FEditor.Encoding());
    }
    std::optional<QRect> MatchRowsOnScreen() const override {
        if (FView == nullptr)
            return std::nullopt;
        // The caret ends a match found forward and starts one found backward; the row on either
        // side takes in a match that runs over a wrapped row's end.
        std::int16_t col = 0;
        const int row = FEditor.GetCaretPosition(col) - FEditor.TopLineNumber();
        const int height = FEditor.CellHeight();
        return QRect(FView->mapToGlobal(QPoint(0, (row - 1) * height)),
                     QSize(FView->width(), 3 * height));
    }

private:
    TEditor& FEditor;
    const QWidget* FView;
};

// A dialog's text as bytes of the character set; nullopt when it holds a character the set
// lacks (such a text cannot occur in the document).
std::optional<std::string> SearchBytes(const QString& text, TTextEncoding encoding = {});

// The modeless find dialog: search text, whole word, match case, direction (down at first).
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    QString FindText() const;
    void SetFindText(const QString& text);
    std::uint8_t Options() const;

    QLineEdit* FindEdit = nullptr;
    QCheckBox* WholeWordCB = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    // Kept in the settings: a search that reaches the end goes on from the start; every match
    // of the text is shown marked.
    QCheckBox* WrapAroundCB = nullptr;
    QCheckBox* HighlightAllCB = nullptr;
    QRadioButton* UpRB = nullptr;
    QRadioButton* DownRB = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

signals:
    void FindNext();
};

// The modeless replace dialog: search and replacement texts, whole word, match case; it always
// searches forward.
class TReplaceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    QString FindText() const;
    QString ReplaceText() const;
    std::uint8_t Options() const;

    QLineEdit* FindEdit = nullptr;
    QLineEdit* ReplaceEdit = nullptr;
    QCheckBox* WholeWordCB = nullptr;
    QCheckBox* MatchCaseCB = nullptr;
    QPushButton* FindNextBtn = nullptr;
    QPushButton* ReplaceBtn = nullptr;
    QPushButton* ReplaceAllBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

signals:
    void FindNext();
    void Replace(bool all);
};

// The Search menu's commands: Find, Replace, Find next and Go to line, with the two dialogs
// that live as long as the main window.
class TSearchCommands {
public:
    using TTargetFn = std::function<std::unique_ptr<TSearchTarget>()>;

    // `searchOptions` is the main window's SearchOptions, kept between commands. `target`
    // gives the editor a command acts on at the moment it runs (null: none).
    TSearchCommands(QWidget* mainWindow, std::uint8_t& searchOptions, TTargetFn target);
    virtual ~TSearchCommands();

    void Find1Click();
    void Replace1Click();
    void FindNext1Click();
    void Gotoline1Click();
    // The Find Next button of either dialog.
    void FindDialog1Find(QDialog* sender);
    // The Replace (all = false) and Replace All buttons.
    void ReplaceDialog1Replace(bool all);

    // The find dialog's search text, the one Find next searches for.
    QString FindText() const;

    TFindDialog* FindDialog() const { return FFindDialog.get(); }
    TReplaceDialog* ReplaceDialog() const { return FReplaceDialog.get(); }

    // Refreshes the Search menu's enabled states after a search (Search1Click).
    std::function<void()> OnSearchDone;
    // Shows the information box; the platform's message box when not set.
    std::function<void(const QString& message)> OnInform;
    // Shows what the editor refused in the error box; the platform's message box when not set.
    std::function<void(const QString& message)> OnError;
    // After each search: how many matches the text holds (-1: not known) and whether the
    // search went round past the end of the text to find its match.
    std::function<void(const QString& text, std::int32_t count, bool wrapped)> OnMatchCount;

protected:
    // The information box with an OK button.
    virtual void Inform(const QString& message);
    // The input query; nullopt for Cancel.
    virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                              const QString& initial);

private:
    void NotFound(const QString& text);
    // Searches from the caret and, with Wrap around, once more from the other end of the text.
    // Reports the count of matches afterwards.
    bool SearchAndCount(TSearchTarget& target, const QString& text, const std::string& bytes);
    // Runs a search or replace on the editor; what it raises goes to the error box, since
    // nothing may leave the dialog's button or the short-cut that started it.
    template <class F> void Reported(F&& command);
    void PlaceAndShow(QDialog& dialog, QLineEdit& findEdit);
    // Moves a shown dialog that covers the match up or down, off the match's rows.
    void KeepOffTheMatch(QDialog& dialog, const TSearchTarget& target);

    QWidget* FMainWindow;
    std::uint8_t& FSearchOptions;
    TTargetFn FTarget;
    std::unique_ptr<TFindDialog> FFindDialog;
    std::unique_ptr<TReplaceDialog> FReplaceDialog;
};

} // namespace vantel
