#pragma once
// One MCU management command to a media server over TCP without waiting: connect, write the
// whole frame and, for the list, read the 8-byte head and the body its length names. Each
// step has the time-out (a timer restarted per step, as the blocking exchange gives each wait
// its own); any failure closes the socket and says why. The socket's signals drive it on the
// thread it lives on; `done` runs once, later, and the command then deletes itself. Deleting
// its parent first ends it without `done`.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QTcpSocket;

namespace vx::codecs {

class McuCommand : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        bool ok = false;
        QString error;
        QList<QByteArray> list;  // the list's 16-byte entries
    };
    enum class Kind { Write, List };

    // Starts at once; `parent` owns it until it ends.
    static McuCommand* start(const QString& host, int port, int timeoutMs, const QByteArray& frame,
                             Kind kind, QObject* parent, std::function<void(Outcome)> done);

private:
    McuCommand(int timeoutMs, const QByteArray& frame, Kind kind, QObject* parent,
               std::function<void(Outcome)> done);
    void onConnected();
    void onWritten();
    void onReadable();
    void onError();
    void onDeadline();
    // Arms the time-out for the next step.
    void step();
    void finish(Outcome outcome);
    void fail(const QString& why);

    enum class Stage { Connecting, Writing, Head, Body, Done };
    int timeoutMs_;
    QByteArray frame_;
    Kind kind_;
    std::function<void(Outcome)> done_;
    QTcpSocket* socket_;  // child
    QTimer deadline_;
    Stage stage_ = Stage::Connecting;
    QByteArray buffer_;
    qint64 need_ = 0;
};

}  // namespace vx::codecs
