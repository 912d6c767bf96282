#include "tabulo/ui/app_identity.h"

#include <QImage>
#include <QSet>
#include <QTest>

using namespace xv::tabulo;

class AppIdentityTest : public QObject {
  Q_OBJECT

 private slots:
  void names_come_from_the_version_numbers() {
    QCOMPARE(application_name(), QStringLiteral("Tabulo"));
    QCOMPARE(version_text(), QStringLiteral("1.0"));
    QCOMPARE(window_caption(), QStringLiteral("Tabulo ver. 1.0"));
  }

  void icon_is_32_by_32_in_at_most_16_colours() {
    const QIcon icon = application_icon();
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    QVERIFY2(colours.size() <= 16, qPrintable(QString::number(colours.size()) + " colours"));
    QVERIFY(colours.size() > 2);
  }

  // The installed PNG is written by make_icon.py together with the XPM the
  // program carries; both must show the same picture.
  void installed_png_matches_the_built_in_icon() {
    const QImage png(QStringLiteral(XV_SOURCE_DIR "/tabulo/ui/tabulo.png"));
    QVERIFY(!png.isNull());
    const QImage built_in = application_icon().pixmap(32, 32).toImage();
    QCOMPARE(png.convertToFormat(QImage::Format_ARGB32),
             built_in.convertToFormat(QImage::Format_ARGB32));
  }
};

QTEST_MAIN(AppIdentityTest)
#include "app_identity_test.moc"
