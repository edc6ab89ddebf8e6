// The controller settings dialogs that read the controller when they open, as the stall
// benchmarks open them: each entry builds its dialog over the device manager (or a link of
// its own), starts its read and tells when that read has ended.
#pragma once

#include "foundation/device/device_magr.h"
#include "foundation/settings/ini_setting.h"
#include "settings/comb_setup.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/ctrl_link.h"
#include "settings/device_info_form.h"
#include "settings/io_setting_form.h"
#include "settings/led_setup.h"
#include "settings/led_setup_form.h"
#include "settings/output_map_form.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace vx::bench {

struct ControllerDialog {
    const char* name;
    // Opens the dialog and starts its read; `keep` holds what the dialog uses, `done` tells
    // when its read has ended.
    std::function<std::unique_ptr<QDialog>(DeviceMagr&, CtrlLink&, std::shared_ptr<void>& keep,
                                           std::function<bool()>& done)>
        open;
};

inline const ControllerDialog kControllerDialogs[] = {
    {"combination",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>& keep, std::function<bool()>& done) {
         auto setup = std::make_shared<CombSetup>(getIniSetting(), 2, 64);
         keep = setup;
         auto form = std::make_unique<FrmCombSet>(*setup, link);
         FrmCombSet* f = form.get();
         done = [f, &link] { return f->ready() && !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"led",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>& keep, std::function<bool()>& done) {
         auto setup = std::make_shared<LedSetup>(getIniSetting());
         keep = setup;
         auto form = std::make_unique<FrmYxCombSet>(*setup, link);
         FrmYxCombSet* f = form.get();
         done = [f, &link] { return f->ready() && !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"output map",
     [](DeviceMagr&, CtrlLink& link, std::shared_ptr<void>&, std::function<bool()>& done) {
         OutChlCfgForm::Walls walls;
         walls.rows = {2, 0, 0, 0};
         walls.columns = {2, 0, 0, 0};
         auto form = std::make_unique<OutChlCfgForm>(walls, link);
         // The map comes on a later turn: the read ended once the grid is built or the
         // dialog refused (a controller without the map).
         OutChlCfgForm* f = form.get();
         auto refused = std::make_shared<bool>(false);
         QObject::connect(f, &QDialog::finished, f, [refused] { *refused = true; });
         done = [f, refused, &link] { return (f->ready() || *refused) && !link.busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"device information",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         auto form = std::make_unique<VXDeviceInfoForm>(magr, &magr, DeviceInfoNames());
         VXDeviceInfoForm* f = form.get();
         form->refresh();
         done = [f] { return !f->refreshing(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"background colour",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         auto form = std::make_unique<FrmSetupBackground>(magr, 1);
         FrmSetupBackground* f = form.get();
         form->readCurrent();
         done = [f] { return !f->reading(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
    {"controller search",
     [](DeviceMagr& magr, CtrlLink&, std::shared_ptr<void>&, std::function<bool()>& done) {
         IOSettingOptions options;
         options.isAdmin = [] { return true; };
         options.serialPorts = [] { return QStringList(); };
         auto form = std::make_unique<FrmIOSet>(magr, getIniSetting(), options);
         FrmIOSet* f = form.get();
         form->search();
         done = [f] { return !f->busy(); };
         return std::unique_ptr<QDialog>(std::move(form));
     }},
};

}  // namespace vx::bench
