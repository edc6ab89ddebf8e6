#pragma once
// Drives a dialog that the code under test opens modally with exec(): once a modal dialog of
// type T is active, `act` runs on it once (it should close the dialog). Should that dialog, or
// another modal one, still be open when the time limit passes, it is rejected, so no test
// hangs on it.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace vx::test {

template <class T>
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(T&)> act, int limitMs = 5000)
        : act_(std::move(act)), limitMs_(limitMs) {
        clock_.start();
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    bool acted() const { return acted_; }
    bool timedOut() const { return timedOut_; }

private:
    void poll() {
        if (!acted_) {
            if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
                dialog && dialog->isVisible()) {
                acted_ = true;
                dialog_ = dialog;
                act_(*dialog);
                return;
            }
        } else if (!dialog_ || !dialog_->isVisible()) {
            timer_.stop();  // closed: the driver is done
            return;
        }
        if (clock_.elapsed() <= limitMs_)
            return;
        // Past the limit: close the dialog that is in the way (ours, or another modal one).
        QDialog* stuck = acted_ ? static_cast<QDialog*>(dialog_.data())
                                : qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (stuck) {
            timedOut_ = true;
            stuck->reject();
        }
    }

    std::function<void(T&)> act_;
    int limitMs_;
    QElapsedTimer clock_;
    QTimer timer_;
    QPointer<T> dialog_;
    bool acted_ = false;
    bool timedOut_ = false;
};

}  // namespace vx::test
