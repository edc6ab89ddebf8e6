#pragma once
// The window and input dialogs of the controller settings feature that the wall operations
// open: the window property dialog and the input chooser that asks which controller input
// to give up. Without that feature UnavailableWindowDialogs answers every dialog as
// cancelled; callers check available() first and say "not available".

#include "foundation/delphi/rect.h"
#include "settings/source_crop.h"

#include <QList>
#include <QString>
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

// What the source crop dialog edits (the crop's name and its margins in source pixels,
// 0..2048) and the wall window a crop is previewed on while it is edited.
using SourceCropValues = SourceCrop;
using CropPreview = CropPreviewTarget;

// One input port the operator may pick: the caption of the window that shows it and the
// port's channel and sub-channel.
struct InputPortRow {
    QString caption;
    int channel = 0;
    int subChannel = 0;
};

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // Edits the values in place; true on OK.
    virtual bool editWindowProperty(WindowPropertyValues& values, QWidget* parent) = 0;
    // Asks the operator to pick one of the listed controller input ports of a kind (its
    // display name); the index of the choice, -1 when cancelled.
    virtual int selectInputChannel(const QString& kindName, const QList<InputPortRow>& ports,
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
    int selectInputChannel(const QString&, const QList<InputPortRow>&, QWidget*) override {
        return -1;
    }
};

}  // namespace vx
