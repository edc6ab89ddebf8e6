/*
 * Turns raw bytes into frames and frames into changes of one routing table. Framer::feed cuts the
 * stream by the first byte of each frame, handleFrame picks a protocol handler by that same byte,
 * and the handlers make single routes through route(), which checks the ranges. Scenes are copies
 * of the whole table, so a recall replaces every route. The table, the scenes, the log-in state
 * and the half-typed keypad number belong to the core and not to a connection, so all callers see
 * and change the same ones.
 */
#include "matrix_emulator/matrix_emulator_core.h"

#include <QRegularExpression>

namespace vx::matrixemu {

namespace {

// Upper bound on the lines kept in memory, so that a long rehearsal does not grow the log without
// end.
constexpr int kLogCapacity = 10000;

// True when the byte at i closes a basic frame: one of the five letters straight after a comma. In
// "3,5,1,D,V" the V at index 8 closes it, while the D is not among the letters and so does not end
// the frame early.
bool isBasicEnd(const QByteArray& pending, qsizetype i) {
    const char c = pending[i];
    return i > 0 && pending[i - 1] == ',' && QByteArray("YVARS").contains(c);
}

// One unprintable byte turns the whole frame into hex, so frames that carry STX, CR or NUL are
// logged as spaced upper-case byte pairs and the log stays one line per frame.
QByteArray shown(const QByteArray& bytes) {
    bool printable = true;
    for (char c : bytes)
        printable = printable && quint8(c) >= 32 && quint8(c) < 127;
    return printable ? bytes : bytes.toHex(' ').toUpper();
}

}  // namespace

// Appends the bytes to what earlier calls left over, then cuts frames from the front until the
// rest is empty or incomplete. An incomplete frame stays in pending_ for the next call, so a frame
// may arrive in pieces and several may arrive at once, in order.
Framer::Result Framer::feed(const QByteArray& bytes) {
    pending_ += bytes;
    Result r;
    for (;;) {
        if (pending_.isEmpty())
            return r;
        const char first = pending_[0];
        // Stays -1 while the closing byte or the full length has not come in yet.
        qsizetype end = -1;  // index one past the frame
        if (first == '<') {
            const qsizetype close = pending_.indexOf('>');
            end = close >= 0 ? close + 1 : -1;
        } else if (first == '*') {
            const qsizetype close = pending_.indexOf('\r');
            end = close >= 0 ? close + 1 : -1;
        } else if (first == '#') {
            const qsizetype close = pending_.indexOf('\0');
            end = close >= 0 ? close + 1 : -1;
        } else if (first == '\002') {
            const qsizetype close = pending_.indexOf('\003');
            end = close >= 0 ? close + 1 : -1;
        } else if (quint8(first) == 0x96) {
            // The fourth byte counts everything after itself, check byte included, so a length of
            // 4 makes a frame of 8 bytes. It can only be read once four bytes are there.
            if (pending_.size() >= 4 && pending_.size() >= 4 + quint8(pending_[3]))
                end = 4 + quint8(pending_[3]);
        } else if (first >= '0' && first <= '9') {
            // Scans for the closing letter and stops at the first byte that cannot belong to a
            // basic frame. For "12x" end becomes 2, "12" goes to noise, and the loop starts again
            // at "x".
            for (qsizetype i = 1; i < pending_.size() && end < 0; ++i) {
                if (isBasicEnd(pending_, i))
                    end = i + 1;
                else if (!(pending_[i] == ',' || pending_[i] == 'D' ||
                           (pending_[i] >= '0' && pending_[i] <= '9')))
                    end = i;  // not the basic protocol: what came so far is noise
            }
            // Both loop exits set end, so the last byte is tested again to tell a finished frame
            // from noise.
            if (end > 0 && !isBasicEnd(pending_, end - 1)) {
                r.noise += pending_.left(end);
                pending_.remove(0, end);
                continue;
            }
        } else {
            // Only one byte is dropped, so a frame that starts right after the stray byte is still
            // found.
            r.noise += first;
            pending_.remove(0, 1);
            continue;
        }
        if (end < 0)
            return r;  // wait for the rest
        r.frames << pending_.left(end);
        pending_.remove(0, end);
    }
}

// Hands back the unfinished bytes and forgets them, so the next feed() starts on a fresh frame.
QByteArray Framer::flush() {
    QByteArray rest = pending_;
    pending_.clear();
    return rest;
}

MatrixEmulatorCore::MatrixEmulatorCore(int inputs, int outputs, QObject* parent)
    : QObject(parent), inputs_(inputs), outputs_(outputs) {}

// The oldest line goes first when the log is full. The signal is sent for every line, so a
// listener sees them all even after the stored list has dropped some.
void MatrixEmulatorCore::logLine(const QString& line) {
    if (log_.size() >= kLogCapacity)
        log_.removeFirst();
    log_ << line;
    Q_EMIT logged(line);
}

// The handler runs before the fault switches are looked at, so a frame still changes routes,
// scenes and log-in state when its answer is then replaced or dropped.
QByteArray MatrixEmulatorCore::handleFrame(const QByteArray& frame, const QString& via) {
    ++framesReceived_;
    logLine(QStringLiteral("%1 <- %2").arg(via, QString::fromLatin1(shown(frame))));
    QByteArray answer;
    if (frame.startsWith('<'))
        answer = bracketed(frame);
    else if (frame.startsWith('\002'))
        answer = panasonic(frame);
    else if (!frame.isEmpty() && quint8(frame[0]) == 0x96)
        answer = hexFrame(frame);
    else if (frame.startsWith('*'))
        answer = keyFrame(frame);
    else if (frame.startsWith('#'))
        answer = decoderFrame(frame);
    else
        answer = basic(frame);
    // Replaces even an empty answer, so keypad and decoder frames, which normally get none, are
    // answered too.
    if (faults.errors)
        answer = frame.startsWith('\002') ? QByteArray("\002ERR\003") : QByteArray("<ERR>");
    // Comes after the error switch, so with both set nothing is sent. An empty answer is not
    // logged either.
    if (faults.silent)
        answer.clear();
    if (!answer.isEmpty())
        logLine(QStringLiteral("%1 -> %2").arg(via, QString::fromLatin1(shown(answer))));
    return answer;
}

// Outputs count from 1, but input 0 is accepted and leaves the output with none, which is also
// what routeOf() reports for an output never routed. An output holds one input, so a new route
// replaces the old one.
bool MatrixEmulatorCore::route(int input, int output) {
    if (input < 0 || input > inputs_ || output < 1 || output > outputs_)
        return false;
    routes_[output] = input;
    return true;
}

// "*8" addr(2) "K0," key(2) "," value CR: a key of the control keypad pressed (value 1 or
// the Data field) or released (0). MON digits [CAM digits] ENT: the monitor (output) and
// the camera (input) typed; ENT after a camera number switches it onto the monitor.
QByteArray MatrixEmulatorCore::keyFrame(const QByteArray& frame) {
    static const QRegularExpression re(QStringLiteral("^\\*8(\\d\\d)K0,(\\d\\d),(\\d+)\r$"));
    const QRegularExpressionMatch m = re.match(QString::fromLatin1(frame));
    if (!m.hasMatch()) {
        logLine(QStringLiteral("not a key frame"));
        return {};
    }
    const int key = m.captured(2).toInt();
    // Releases are ignored before any state changes; otherwise each press would count twice.
    if (m.captured(3).toInt() == 0)
        return {};  // released
    // The index is the digit and the value is its key code: code 62 types 1 and code 63 types 2.
    static const int digits[10] = {75, 62, 63, 64, 66, 67, 68, 70, 71, 72};
    for (int d = 0; d < 10; ++d) {
        if (digits[d] == key) {
            // Shifts the earlier digits left: 1 then 2 gives 1 * 10 + 2 = 12. Keys 61, 63, 73, 62,
            // 63, 76 thus put input 12 on output 2.
            keyNumber_ = keyNumber_ * 10 + d;
            return {};
        }
    }
    switch (key) {
        case 61:  // MON
            keyMode_ = 1;
            keyNumber_ = 0;
            break;
        case 73:  // CAM
            // The typed number must be saved as the monitor before it is cleared for the camera.
            // Without MON first, the monitor of the last entry stays, so CAM digits ENT switches
            // that one again.
            if (keyMode_ == 1)
                keyMonitor_ = keyNumber_;
            keyMode_ = 2;
            keyNumber_ = 0;
            break;
        case 76:  // ENT
            if (keyMode_ == 1) {
                keyMonitor_ = keyNumber_;
                logLine(QStringLiteral("keypad monitor %1").arg(keyMonitor_));
            } else if (keyMode_ == 2) {
                if (route(keyNumber_, keyMonitor_))
                    logLine(
                        QStringLiteral("keypad route %1 -> %2").arg(keyNumber_).arg(keyMonitor_));
                else
                    logLine(QStringLiteral("keypad route %1 -> %2 refused")
                                .arg(keyNumber_)
                                .arg(keyMonitor_));
            }
            // ENT ends the entry whether the route was made or refused; keyMonitor_ is kept for
            // the next one.
            keyMode_ = 0;
            keyNumber_ = 0;
            break;
        default:
            logLine(QStringLiteral("keypad key %1").arg(key));
            break;
    }
    return {};
}

// "#@" decoder "#SRC_SEL " encoder NUL: decoder Dn shows encoder Em (the names of the
// encoder/decoder system, numbered by the digits after the letter).
QByteArray MatrixEmulatorCore::decoderFrame(const QByteArray& frame) {
    // For "#@D2#SRC_SEL E1" NUL this is 4. A missing separator gives -1, which the test for less
    // than 2 also catches.
    const qsizetype at = frame.indexOf("#SRC_SEL ");
    if (!frame.startsWith("#@") || !frame.endsWith('\0') || at < 2) {
        logLine(QStringLiteral("not a decoder frame"));
        return {};
    }
    // Gives 0 for a name of another shape or letter, and 0 is refused below. The match is tested
    // before name[0] is read, so an empty name is never indexed. Lower-case letters count as well.
    const auto numberOf = [](const QString& name, QChar letter) {
        static const QRegularExpression named(QStringLiteral("^[A-Za-z](\\d+)$"));
        const QRegularExpressionMatch n = named.match(name);
        return n.hasMatch() && name[0].toUpper() == letter ? n.captured(1).toInt() : 0;
    };
    const QString decoder = QString::fromLatin1(frame.mid(2, at - 2));
    // 9 is the length of "#SRC_SEL " and 10 also leaves out the closing NUL. In the 16-byte
    // example this takes 16 - 4 - 10 = 2 characters from index 13, "E1".
    const QString encoder = QString::fromLatin1(frame.mid(at + 9, frame.size() - at - 10));
    const int output = numberOf(decoder, u'D');
    const int input = numberOf(encoder, u'E');
    if (output > 0 && input > 0 && route(input, output))
        logLine(QStringLiteral("decoder %1 shows encoder %2: route %3 -> %4")
                    .arg(decoder, encoder)
                    .arg(input)
                    .arg(output));
    else
        logLine(QStringLiteral("decoder \"%1\" or encoder \"%2\" unknown").arg(decoder, encoder));
    return {};
}

// "in,out,addr,D,Y|V|A", "scene,R", "scene,S".
QByteArray MatrixEmulatorCore::basic(const QByteArray& frame) {
    // A route needs five fields with D as the fourth; the address and the closing letter do not
    // affect it. "3,5,1,D,V" puts input 3 on output 5.
    const QList<QByteArray> f = frame.split(',');
    if (f.size() == 5 && f[3] == "D")
        return route(f[0].toInt(), f[1].toInt()) ? "OK\r\n" : "ERR\r\n";
    if (f.size() == 2 && f[1] == "S") {
        scenes_[f[0].toInt()] = routes_;
        return "OK\r\n";
    }
    if (f.size() == 2 && f[1] == "R") {
        // A scene never saved is refused and leaves the routes as they are.
        if (!scenes_.contains(f[0].toInt()))
            return "ERR\r\n";
        routes_ = scenes_.value(f[0].toInt());
        return "OK\r\n";
    }
    return "ERR\r\n";
}

// 96, addr, command, length, data..., check (sum of all before it; 96 sent as 6A).
QByteArray MatrixEmulatorCore::hexFrame(const QByteArray& frame) {
    // The sum wraps at 256. For 96 00 01 04 60 02 05 it is 0x102, so the check byte is 02.
    quint8 sum = 0;
    for (qsizetype i = 0; i + 1 < frame.size(); ++i)
        sum = quint8(sum + quint8(frame[i]));
    if (sum == 0x96)
        sum = 0x6A;
    // The shortest valid frame is four head bytes and the check byte. A bad frame is logged and
    // gets no answer, unlike an unknown command, which gets FF.
    if (frame.size() < 5 || sum != quint8(frame.back())) {
        logLine(QStringLiteral("bad check byte"));
        return {};
    }
    const quint8 command = quint8(frame[2]);
    const QByteArray data = frame.mid(4, frame.size() - 5);
    const QByteArray ok = frame.left(3) + QByteArray("\x01\x00", 2);  // 96 addr cmd 01 00
    if (command == 0x01 && !data.isEmpty()) {
        // The first data byte picks the width of the numbers that follow, output before input and
        // both counted from 0. Narrow 02 05 is output 3, input 6; wide 01 05 00 02 is output 1 *
        // 64 + 5 + 1 = 70, input 3.
        const bool wide = quint8(data[0]) < 0x60;
        const QByteArray pairs = data.mid(1);
        const int step = wide ? 4 : 2;
        for (qsizetype i = 0; i + step <= pairs.size(); i += step) {
            int out = 0;
            int in = 0;
            if (wide) {
                out = quint8(pairs[i]) * 64 + quint8(pairs[i + 1]) + 1;
                in = quint8(pairs[i + 2]) * 64 + quint8(pairs[i + 3]) + 1;
            } else {
                out = quint8(pairs[i]) + 1;
                in = quint8(pairs[i + 1]) + 1;
            }
            // The first refused pair ends the frame with FF; pairs before it stay routed.
            if (!route(in, out))
                return frame.left(3) + QByteArray("\x01\xFF", 2);
        }
        return ok;
    }
    if ((command == 0x15 || command == 0x11) && data.size() == 2) {
        // Only the second data byte is used as the scene number. Scenes share one store with the
        // text protocols, so a scene saved here can be recalled there.
        const int scene = quint8(data[1]);
        if (command == 0x11)
            scenes_[scene] = routes_;
        else if (scenes_.contains(scene))
            routes_ = scenes_.value(scene);
        else
            return frame.left(3) + QByteArray("\x01\xFF", 2);
        return ok;
    }
    return frame.left(3) + QByteArray("\x01\xFF", 2);
}

// "<F>", "<in,out,...,[addr,D,]V>", "<scene,[addr,D,]R|S>", "<out,[addr,D,]O>".
QByteArray MatrixEmulatorCore::bracketed(const QByteArray& frame) {
    const QByteArray body = frame.mid(1, frame.size() - 2);
    if (body == "F")
        return "<F," + QByteArray::number(inputs_) + ',' + QByteArray::number(outputs_) + ">";
    QList<QByteArray> f = body.split(',');
    if (f.isEmpty())
        return "<ERR>";
    const QByteArray letter = f.takeLast();
    // Drops the optional address and its D, so both forms look alike below: "3,5,1,D" becomes
    // "3,5".
    if (f.size() >= 2 && f.last() == "D")
        f = f.mid(0, f.size() - 2);  // the address
    if (letter == "V") {
        // What is left must be whole pairs of input and output. They are routed in turn, and a
        // refusal leaves the earlier ones in place.
        if (f.isEmpty() || f.size() % 2 != 0)
            return "<ERR>";
        for (qsizetype i = 0; i + 1 < f.size(); i += 2) {
            if (!route(f[i].toInt(), f[i + 1].toInt()))
                return "<ERR>";
        }
        return "<OK>";
    }
    if (f.size() != 1)
        return "<ERR>";
    const int n = f[0].toInt();
    if (letter == "O") {
        if (n < 1 || n > outputs_)
            return "<ERR>";
        // This answer has no brackets: "<5,O>" with input 3 on output 5 gives "IN3->OUT5", and IN0
        // when nothing is routed.
        return "IN" + QByteArray::number(routeOf(n)) + "->OUT" + QByteArray::number(n);
    }
    if (letter == "S") {
        scenes_[n] = routes_;
        return "<OK>";
    }
    if (letter == "R" && scenes_.contains(n)) {
        routes_ = scenes_.value(n);
        return "<OK>";
    }
    return "<ERR>";
}

// STX "CMD:Wuser-pass" | "CMD:HmmCSccc" | "CMD:HmmSTgg" | "CMD:H00SGnn" | "CMD:HmmLG" ETX.
QByteArray MatrixEmulatorCore::panasonic(const QByteArray& frame) {
    const QByteArray body = frame.mid(1, frame.size() - 2);
    static const QByteArray ok("\002OK\003");
    static const QByteArray err("\002ERR\003");
    if (body.startsWith("CMD:W")) {
        // The password is all that follows the first hyphen, so it may hold hyphens itself. The
        // user name is not checked.
        const QByteArray pass = body.mid(body.indexOf('-') + 1);
        // A failed log-in also ends an earlier one, since the state is overwritten either way.
        loggedIn_ = !faults.refuseLogin && QString::fromLatin1(pass) == password;
        return loggedIn_ ? ok : err;
    }
    if (!loggedIn_)
        return err;
    static const QRegularExpression command(QStringLiteral("^CMD:H(\\d+)(CS|ST|SG|LG)(\\d*)$"));
    const auto m = command.match(QString::fromLatin1(body));
    if (!m.hasMatch())
        return err;
    const int monitor = m.captured(1).toInt();
    const QString word = m.captured(2);
    const int number = m.captured(3).toInt();
    // The monitor comes first in the text but second in route(): "CMD:H02CS005" puts input 5 on
    // output 2.
    if (word == QLatin1String("CS"))
        return route(number, monitor) ? ok : err;
    if (word == QLatin1String("LG")) {
        // Only notes the monitor, for loggedOutMonitors(); loggedIn_ stays set, so later commands
        // still work.
        loggedOut_ << monitor;
        return ok;
    }
    if (word == QLatin1String("SG")) {
        if (!scenes_.contains(number))
            return err;
        // Recalls the whole table, whatever monitor number the command names.
        routes_ = scenes_.value(number);
    }
    return ok;  // cycle groups are accepted
}

}  // namespace vx::matrixemu
