#pragma once
// The window and input dialogs of the controller settings feature that the wall operations
// open: the window property dialog and the input chooser that asks which controller input
// to give up. They come with that feature; until then UnavailableWindowDialogs answers every
// dialog as cancelled and shows nothing.

#include "foundation/delphi/rect.h"

#include <QString>
#include <QStringList>
#include <functional>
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

// A wall window a crop is previewed on: the crop it had when the dialog opened, and how to
// put a crop on it and send it to the controller.
struct CropPreview {
    Rect crop;
    bool cropValid = false;
    std::function<void(const Rect& crop, bool valid)> apply;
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
    // The source crop dialog; with a preview the crop is shown on that wall window while it
    // is edited and the window's own crop is put back on Cancel. True on OK with the edited
    // values.
    virtual bool editSourceCrop(SourceCropValues& values, std::optional<CropPreview> preview,
                                QWidget* parent) {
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
