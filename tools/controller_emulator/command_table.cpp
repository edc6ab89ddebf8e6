/*
 * Finds the handler for a command word and runs it on the controller's state. parseRequest turns a
 * frame body into a Request, and dispatch looks up its key; standard fills the table by letting
 * the command families register their words.
 */
#include "controller_emulator/command_table.h"

#include "controller_emulator/reply_text.h"
#include "foundation/delphi/comma_text.h"

namespace vx::emu {

void CommandTable::add(const QString& word, Handler handler) {
    handlers_[word.toUpper()] = std::move(handler);
}

bool CommandTable::contains(const QString& word) const {
    return handlers_.count(word.toUpper()) != 0;
}

QStringList CommandTable::words() const {
    QStringList out;
    for (const auto& [word, handler] : handlers_)
        out << word;
    return out;
}

Reply CommandTable::dispatch(ControllerState& state, const Request& request) const {
    // Compares the key as it stands, so a hand-built Request needs it in upper case.
    auto it = handlers_.find(request.key);
    if (it == handlers_.end())
        return refuse();
    return it->second(state, request);
}

CommandTable CommandTable::standard() {
    CommandTable table;
    addWindowCommands(table);
    addWallCommands(table);
    addQueryCommands(table);
    addBoardCommands(table);
    addSceneCommands(table);
    addParameterCommands(table);
    addPassThroughCommands(table);
    return table;
}

std::optional<Request> parseRequest(const QString& body) {
    QStringList fields = splitCommaText(body);
    // Trimming comes before the test for a word, so a blank first field counts as missing. "rhvr,
    // 1,2" gives key "RHVR" and fields "1" and "2".
    for (QString& f : fields)
        f = f.trimmed();
    if (fields.isEmpty() || fields.first().isEmpty())
        return std::nullopt;
    Request r;
    r.word = fields.takeFirst();
    r.key = r.word.toUpper();
    r.fields = std::move(fields);
    return r;
}

}  // namespace vx::emu
