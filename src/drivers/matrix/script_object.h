#pragma once
// The "Matrix" object a matrix script sees: the request as read-only methods and the result
// bytes it writes. Index arguments outside the result are ignored by the setters and give 0
// or an empty text from the getters. A setter that would make the result longer than its
// limit leaves it as it is and marks the run as failed (tooLong_).

#include <QByteArray>
#include <QObject>
#include <QString>
#include <vector>

namespace vx::matrix {

class ScriptMatrixObject : public QObject {
    Q_OBJECT
public:
    QString factory_;
    QString mode_;
    QString cmd_;
    int devAddr_ = 0;
    int sceneId_ = 0;
    std::vector<int> inputs_;
    std::vector<int> outputs_;
    bool enabled_ = false;
    QByteArray result_;
    int resultLimit_ = 0;
    bool tooLong_ = false;

    Q_INVOKABLE QString Factory() const { return factory_; }
    Q_INVOKABLE QString Mode() const { return mode_; }
    Q_INVOKABLE QString Cmd() const { return cmd_; }
    Q_INVOKABLE int DevAddr() const { return devAddr_; }
    Q_INVOKABLE int Count() const { return int(inputs_.size()); }
    Q_INVOKABLE int InPort() const { return InPorts(0); }
    Q_INVOKABLE int InPorts(int index) const;
    Q_INVOKABLE int OutPort() const { return OutPorts(0); }
    Q_INVOKABLE int OutPorts(int index) const;
    Q_INVOKABLE bool Enabled() const { return enabled_; }
    Q_INVOKABLE int SceneId() const { return sceneId_; }
    // Grows with zero bytes or shrinks; a length of 0 or less changes nothing.
    Q_INVOKABLE void SetRetLen(int len);
    Q_INVOKABLE int GetRetLen() const { return int(result_.size()); }
    Q_INVOKABLE void SetRetChar(int index, const QString& c);
    Q_INVOKABLE QString GetRetChar(int index) const;
    Q_INVOKABLE void SetRetByte(int index, int c);
    Q_INVOKABLE int GetRetByte(int index) const;
    // The text in the system code page (ASCII text: one byte per character).
    Q_INVOKABLE void SetRetCode(const QString& code);
    // The bytes written in hexadecimal: only ".", 0-9, A-F and a-f are taken, read in pairs
    // (a pair holding "." gives 0); an odd last character is dropped.
    Q_INVOKABLE void SetRetHex(const QString& code);

private:
    bool inResult(int index) const { return index >= 0 && index < result_.size(); }
    // False (and the run failed) when a result of `length` bytes would pass the limit.
    bool fits(qsizetype length);
};

}  // namespace vx::matrix
