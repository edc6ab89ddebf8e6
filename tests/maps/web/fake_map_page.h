#pragma once
// A stand-in for the map browser: it keeps the page it was given, answers reads from a table
// of element texts, PointToPixel from a set answer, and lets tests fire the page's events.

#include "maps/web/map_page_host.h"

#include <QTimer>
#include <QWidget>

namespace vx::maps::fakes {

class FakeMapPage final : public MapPageHost {
public:
    explicit FakeMapPage(QWidget* parent) : MapPageHost(parent), widget_(new QWidget(parent)) {}

    QWidget* widget() override { return widget_; }
    void loadPage(const QByteArray& page) override {
        pages.append(page);
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(true, hooked); });
    }
    void readElements(const QStringList& ids,
                      std::function<void(const QHash<QString, QString>&)> done) override {
        ++reads;
        QHash<QString, QString> out;
        for (const QString& id : ids) {
            if (elements.contains(id))
                out.insert(id, elements.value(id));
        }
        QTimer::singleShot(0, this, [done, out] { done(out); });
    }
    void pointToPixel(double lng, double lat,
                      std::function<void(const QString&, const QString&)> done) override {
        pixelAsked.append({lng, lat});
        QTimer::singleShot(0, this, [this, done] { done(pixelText, pixelError); });
    }

    QWidget* widget_;
    QList<QByteArray> pages;
    QHash<QString, QString> elements;
    QStringList hooked = mapEventElementIds();
    QString pixelText;
    QString pixelError;
    QList<std::pair<double, double>> pixelAsked;
    int reads = 0;
};

inline MapPageFactory fakeMapPageFactory(FakeMapPage** made) {
    return [made](QWidget* parent) -> MapPageHost* {
        auto* p = new FakeMapPage(parent);
        if (made)
            *made = p;
        return p;
    };
}

}  // namespace vx::maps::fakes
