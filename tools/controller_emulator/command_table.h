#pragma once
// The controller's command words as a table: upper-case word -> handler. A handler reads
// the request's fields, changes the state and returns the reply lines (without the angle
// brackets); the transports frame and send them.

#include "controller_emulator/controller_state.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace vx::emu {

struct Request {
    QString word;        // as received
    QString key;         // the word upper-cased
    QStringList fields;  // the fields after the word, trimmed
};

struct Reply {
    QStringList lines;  // each becomes one frame; none means no answer
};

class CommandTable {
public:
    using Handler = std::function<Reply(ControllerState&, const Request&)>;

    // Registers a handler under the word (any case); a later entry replaces an earlier one.
    void add(const QString& word, Handler handler);
    bool contains(const QString& word) const;
    QStringList words() const;
    // Runs the word's handler; an unknown word is refused with "ERR".
    Reply dispatch(ControllerState& state, const Request& request) const;

    // Every command family of the controller.
    static CommandTable standard();

private:
    std::map<QString, Handler> handlers_;
};

// Splits a frame body ("word,field,...", brackets already removed) into a request; nullopt
// when there is no word.
std::optional<Request> parseRequest(const QString& body);

// The families, each registering its words.
void addWindowCommands(CommandTable& table);
void addWallCommands(CommandTable& table);
void addQueryCommands(CommandTable& table);
void addBoardCommands(CommandTable& table);
void addSceneCommands(CommandTable& table);
void addParameterCommands(CommandTable& table);
void addPassThroughCommands(CommandTable& table);

}  // namespace vx::emu
