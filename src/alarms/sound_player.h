#pragma once
// Plays a sound file (wave or MP3) without waiting: FFmpeg's player decodes it to the
// system's sound output (ALSA or PulseAudio) in a process of its own, the file passed as a
// single argument. A sound still playing is stopped first.

#include <QObject>
#include <QString>

class QProcess;

namespace vx::alarms {

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // False, with the reason, when the file does not exist or no player program is there.
    // Returns without waiting for the player to start: one that cannot start is told by
    // finished(false, why).
    bool play(const QString& file, QString* error = nullptr);
    // Stops the sound without waiting for the player's end.
    void stop();
    bool playing() const;

    // The player program ("ffplay" on the search path unless set).
    void setProgram(const QString& program) { program_ = program; }

Q_SIGNALS:
    // The sound ended; `ok` false when the player could not start or decode it.
    void finished(bool ok, const QString& error);

private:
    QString program_;
    QProcess* process_ = nullptr;
};

}  // namespace vx::alarms
