/*
 * Runs one sound at a time in a child process and reports its end through finished(). process_
 * points to the sound in progress and is null otherwise; play() replaces it, and stop() lets go of
 * it without a finished() signal. The signal handlers check process_ against the process they were
 * made for.
 */
#include "alarms/sound_player.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace vx::alarms {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent), program_(QStringLiteral("ffplay")) {}

SoundPlayer::~SoundPlayer() {
    stop();
}

bool SoundPlayer::playing() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

void SoundPlayer::stop() {
    if (!process_)
        return;
    QProcess* p = process_;
    process_ = nullptr;
    // Neither handler of play() runs for a stopped sound, so the kill below is not reported as a
    // failed one.
    p->disconnect(this);
    if (p->state() == QProcess::NotRunning) {
        delete p;
        return;
    }
    // Killed without waiting: the process object goes once the system told its end.
    connect(p, &QProcess::finished, p, &QObject::deleteLater);
    // QProcess sends no finished() for a program that never started, so that case needs its own
    // deletion.
    connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            p->deleteLater();
    });
    p->kill();
}

bool SoundPlayer::play(const QString& file, QString* error) {
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("no such file: ") + file);
    const QString program = QFileInfo(program_).isAbsolute()
                                ? program_
                                : QStandardPaths::findExecutable(program_);
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return fail(QStringLiteral("no sound player program (") + program_ + u')');
    // Comes after both checks: a play() that returns false leaves the sound in progress running.
    stop();
    process_ = new QProcess(this);
    process_->setProgram(program);
    process_->setArguments({QStringLiteral("-nodisp"), QStringLiteral("-autoexit"),
                            QStringLiteral("-loglevel"), QStringLiteral("error"),
                            // Absolute, so a name can never read as an option.
                            QFileInfo(file).absoluteFilePath()});
    // What the player writes to its error output also comes back through readAll(), as the text of
    // finished().
    process_->setProcessChannelMode(QProcess::MergedChannels);
    QProcess* p = process_;
    connect(p, &QProcess::finished, this, [this, p](int code, QProcess::ExitStatus status) {
        const QString output = QString::fromLocal8Bit(p->readAll()).trimmed();
        if (process_ == p) {
            process_ = nullptr;
            p->deleteLater();
        }
        Q_EMIT finished(status == QProcess::NormalExit && code == 0, output);
    });
    // A player that cannot start is told through finished() later: the caller never waits
    // for the process to start.
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart || process_ != p)
            return;
        // Cleared before the signal, so a slot may call play() again at once. deleteLater() keeps
        // p alive for errorString() and for the signal it is still sending.
        process_ = nullptr;
        p->deleteLater();
        Q_EMIT finished(false, p->errorString());
    });
    process_->start();
    return true;
}

}  // namespace vx::alarms
