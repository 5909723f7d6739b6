#include "CliSupport.h"

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string CorrectToTokyoScript(bool answerOneMessage) {
    std::string script = "select Tokyo\ncheck \"DST Source\" off\ncheck \"DST Target\" off\npress OK\n";
    if (answerOneMessage) script += "ok\n";
    return script;
}

nlohmann::json FailedToChangeMessage() {
    return {{"event", "message"}, {"owner", "dialog"}, {"caption", "Tarvix"}, {"text", "Failed to change appointment"},
            {"icon", "error"},    {"buttons", "ok"},   {"answer", "ok"}};
}
