// The console user interface: message boxes and the dialog drawn as text, worked with
// keys. Every key acts on the real controls through their messages.
#pragma once

#include "host/ui/KeySource.h"
#include "host/ui/UiDriver.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class ConsoleScreen;

// Where the console view draws.
struct ConsoleLayout {
    bool terminal = false;  // a VT terminal: one screen redrawn in place on the alternate screen
    int columns = 0;        // its size in characters; 0 when not known
    int rows = 0;
};

class ConsoleResponder : public UiResponder {
public:
    // heading: the lines above everything it draws (the appointment the run is about).
    ConsoleResponder(KeySource& keys, std::ostream& out, const ConsoleLayout& layout,
                     std::vector<std::string> heading);
    ~ConsoleResponder() override;
    int AnswerMessage(const win32::MessageBoxInfo& box, bool& unscripted) override;
    bool DriveDialog(HWND dialog, UiDriver& driver) override;

    // Shows why AutoDST set the boxes; null (the default) shows nothing.
    void SetDstExplainer(const DstExplainer* explainer) { m_explainer = explainer; }
    // Back on the normal screen, where each message box shown is then told with its answer.
    void Finish();
    // Ctrl+C was pressed: whatever showed was answered so that nothing changes.
    bool Interrupted() const { return m_interrupted; }

private:
    struct Typed {
        std::wstring text;  // the letters typed in a row, for the search
        bool found = true;  // some city has them
    };

    std::vector<std::string> HeadingLines() const;
    std::vector<std::string> DialogLines(HWND dialog, size_t spareRows);
    std::vector<std::string> BoxLines(const win32::MessageBoxInfo& box) const;
    void Draw(HWND dialog, const win32::MessageBoxInfo* box);
    // A resize key: the screen and the list's columns take the new size.
    bool Follow(const Key& key);
    // Acts on one key through the controls' messages.
    void HandleKey(HWND dialog, const Key& key);
    void Find(HWND dialog);
    void MoveBy(HWND dialog, int rows);

    KeySource& m_keys;
    std::ostream& m_out;
    std::unique_ptr<ConsoleScreen> m_screen;
    std::vector<std::string> m_heading;
    std::vector<std::string> m_told;  // each box and its answer, for the normal screen
    Typed m_typed;
    const DstExplainer* m_explainer = nullptr;
    HWND m_dialog = NULL;   // the dialog being driven
    HWND m_laidOut = NULL;  // the dialog whose column widths are fixed
    size_t m_cityWidth = 0;
    int m_firstRow = 0;     // the list's first row on the screen
    int m_pageRows = 1;     // rows of the list the screen shows
    bool m_helpShown = false;
    bool m_interrupted = false;
};
