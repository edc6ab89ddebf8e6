#pragma once
// Tells the operator about settings and list files the console refused to read (far too
// large or undecodable; they were moved aside). Files refused before the window was up are
// reported once it shows; later ones as they come, several at once in one box.

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vx {

class RefusedFileReporter : public QObject {
    Q_OBJECT
public:
    explicit RefusedFileReporter(QWidget* window);

    // From now on refused files are reported (the window is up).
    void start();

private:
    void report();

    QPointer<QWidget> window_;
    QTimer pending_;
    bool started_ = false;
};

}  // namespace vx
