#pragma once
// Tells the operator about settings and list files the console refused to read (far too
// large or undecodable; they were moved aside). Files refused before the window was up are
// reported once it shows; later ones as they come, several at once in one box. Files that
// could not be read, and saves refused for them, are told through `tell` (the status line
// and the log list), without a box.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

namespace vx {

class RefusedFileReporter : public QObject {
    Q_OBJECT
public:
    RefusedFileReporter(QWidget* window, std::function<void(const QString&)> tell);

    // From now on refused files are reported (the window is up).
    void start();

private:
    void report();

    QPointer<QWidget> window_;
    std::function<void(const QString&)> tell_;
    QTimer pending_;
    bool started_ = false;
};

}  // namespace vx
