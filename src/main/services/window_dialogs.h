#pragma once
// The window and input dialogs of the controller settings feature that the wall operations
// open: the window property dialog and the input chooser that asks which controller input
// to give up. They come with that feature; until then UnavailableWindowDialogs answers every
// dialog as cancelled and shows nothing.

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace vx {

// What the window property dialog edits, in wall units.
struct WindowPropertyValues {
    QString caption;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// What the source crop dialog edits: the crop's name and rectangle in source pixels
// (0..2048).
struct SourceCropValues {
    QString name;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // Edits the values in place; true on OK.
    virtual bool editWindowProperty(WindowPropertyValues& values, QWidget* parent) = 0;
    // Asks the operator to pick one of the listed controller inputs; the index of the
    // choice, -1 when cancelled.
    virtual int selectInputChannel(const QString& title, const QStringList& captions,
                                   QWidget* parent) = 0;
    // The source crop dialog; with a window (its id on the wall of `deviceGroup`) it shows
    // the crop on the controller while editing and puts the window's crop back on Cancel.
    // True on OK with the edited values.
    virtual bool editSourceCrop(int deviceGroup, SourceCropValues& values,
                                std::optional<int> windowId, QWidget* parent) {
        return false;
    }
    // False when the dialogs are not part of this build.
    virtual bool available() const { return true; }
};

class UnavailableWindowDialogs final : public WindowDialogs {
public:
    bool available() const override { return false; }
    bool editWindowProperty(WindowPropertyValues&, QWidget*) override { return false; }
    int selectInputChannel(const QString&, const QStringList&, QWidget*) override { return -1; }
};

}  // namespace vx
