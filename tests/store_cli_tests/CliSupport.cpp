/*
 * Runs the host inside the test process on scripted keys and builds the script and message that
 * several tests share. RunHostWithKeys wraps a KeysAfter buffer in an input stream, so the host's
 * first read triggers the callback before a key arrives. Output and errors are collected in string
 * streams and returned with the status.
 */
#include "CliSupport.h"

#include <sstream>
#include <streambuf>

namespace {

// Hands out the keys, but only once meanwhile has run, at the first read.
class KeysAfter : public std::streambuf {
public:
    KeysAfter(const std::string& keys, const std::function<void()>& meanwhile) : m_keys(keys), m_meanwhile(meanwhile) {}

protected:
    // The get area starts empty, so the first read lands here. Clearing m_meanwhile makes the
    // callback run once; when the keys are used up, the next call finds nothing left and reports
    // end of input.
    int_type underflow() override {
        if (m_meanwhile) {
            m_meanwhile();
            m_meanwhile = nullptr;
            setg(&m_keys[0], &m_keys[0], &m_keys[0] + m_keys.size());
        }
        return gptr() < egptr() ? traits_type::to_int_type(*gptr()) : traits_type::eof();
    }

private:
    std::string m_keys;
    std::function<void()> m_meanwhile;
};

}  // namespace

HostResult RunHostWithKeys(const std::vector<std::wstring>& args, const std::string& keys,
                           const std::function<void()>& meanwhile) {
    std::ostringstream out, err;
    KeysAfter keySource(keys, meanwhile);
    std::istream in(&keySource);
    HostResult result;
    result.status = HostMain(args, out, err, in, HostTerminal());
    result.out = out.str();
    result.err = err.str();
    return result;
}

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
