#pragma once
// The product's key for per-user settings (current language, form positions, the autorun
// choice): a registry-style key text and the QSettings store it stands for.

#include <QString>
#include <memory>

class QSettings;

namespace vx {

class OEMConfig;

// A settings key: the organisation and application of a QSettings store.
struct AppKey {
    QString organization;
    QString application;
    // The registry-style path "Software\<organization>\<application>".
    QString regKey() const;
};

// The key an edition gives: "Software\Veltrix\<translated, trimmed AppName>" when the
// edition is valid and names an application, else "Software\Korvane\Veltrix". A name that
// cannot be a file name (separators, drive colons, control characters) has those characters
// replaced by "_", so the store stays inside the user's settings folder.
AppKey appKeyFor(const OEMConfig& edition);

// The registry-style key: "Software\Korvane\Veltrix", or "Software\Veltrix\" followed by
// the edition's application name when the edition is valid and names one.
QString appRegKey();
// Computes the key once from the edition configuration; later calls do nothing.
void initAppRegKey();

// The per-user settings store of the key.
std::unique_ptr<QSettings> openAppSettings();
// The per-user store of the product itself ("Software\Korvane\Veltrix"), whatever edition a
// data root holds: what a console must know before it has read one (the operator's last
// language). Reads no data root and fixes no key.
std::unique_ptr<QSettings> openProductSettings();

}  // namespace vx
