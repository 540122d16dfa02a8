#pragma once

#include "editor/text_file_editor.h"
#include "editor/window_host.h"

#include <functional>

namespace vantel::bench {

// A window that does not exist: the editor skips all screen work.
class THeadlessHost : public TWindowHost {
public:
    bool Exists() const override { return false; }
    TSize ClientSize() const override { return {}; }
    void Invalidate(const TRect&, bool) override {}
    void UpdateNow() override {}
    void ScrollRect(int, int, const TRect&) override {}
    void SetRedraw(bool) override {}
    void SetScrollRange(TScrollBarKind, int, int, bool) override {}
    void SetScrollPos(TScrollBarKind, int, bool) override {}
    bool HasFocus() const override { return false; }
    bool CanFocus() const override { return false; }
    void SetFocus() override {}
    void Post(std::function<void()>) override {}
    void Beep() override {}
    void BeginBusy() override {}
    void EndBusy() override {}
    void CaptureMouse() override {}
    void ReleaseMouse() override {}
    bool LeftButtonDown() const override { return false; }
    void RecreateWindow() override {}
};

// Loads File into Editor with no window, blanks kept as the program's editor windows keep them.
inline void OpenHeadless(TVanTextFileEditor& Editor, THeadlessHost& Host, const char* File) {
    Editor.SetHost(&Host);
    Editor.SetTrimWhiteSpace(false);
    Editor.SetFileName(File);
    Editor.SetIsOpen(true);
}

} // namespace vantel::bench
