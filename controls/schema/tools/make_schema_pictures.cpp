// Draws the pictures of the monitor pages (simple schematic pictograms) and writes them as JPEG files into
// the folder given, where resources/vantracontrols/schema.rc takes them from; and the icons of the header
// label's states and of the footer's buttons, as icon files beside them. Run it after changing a drawing:
// build/tests/make_schema_pictures resources/vantracontrols/schema
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>
#include <string>

namespace {

const QColor kInk(40, 56, 96);
const QColor kAccent(216, 112, 32);
const QColor kFill(228, 236, 248);

bool Write(const std::string& folder, const char* name, int width, int height,
           const std::function<void(QPainter&, int, int)>& draw) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, 2));
  draw(painter, width, height);
  painter.end();
  const std::string path = folder + "/" + name;
  if (!image.save(QString::fromStdString(path), "JPEG", 92)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// An icon of `size` x `size` pixels on a clear ground.
bool WriteIcon(const std::string& folder, const char* name, int size, const std::function<void(QPainter&, int)>& draw) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kInk, size >= 32 ? 2 : 1));
  draw(painter, size);
  painter.end();
  const std::string path = folder + "/" + name;
  if (!image.save(QString::fromStdString(path), "ICO")) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// A state lamp: a round light of `colour` with a rim.
void Lamp(QPainter& p, int size, const QColor& colour) {
  QRadialGradient glow(size * 0.4, size * 0.35, size * 0.6);
  glow.setColorAt(0, colour.lighter(160));
  glow.setColorAt(1, colour);
  p.setBrush(glow);
  p.setPen(QPen(colour.darker(170), 1));
  p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
}

// A square input box with a terminal on the right, holding `symbol`.
void Terminal(QPainter& p, int w, int h, const std::function<void(QPainter&, QRectF)>& symbol) {
  const QRectF box(3, 3, w - 14, h - 6);
  p.setBrush(kFill);
  p.drawRoundedRect(box, 4, 4);
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(box.right(), h / 2.0), QPointF(w - 2, h / 2.0));
  symbol(p, box.adjusted(6, 6, -6, -6));
}

void Edge(QPainter& p, QRectF r, bool rising) {
  QPainterPath path;
  const double low = r.bottom(), high = r.top(), mid = r.center().x();
  path.moveTo(r.left(), rising ? low : high);
  path.lineTo(mid, rising ? low : high);
  path.lineTo(mid, rising ? high : low);
  path.lineTo(r.right(), rising ? high : low);
  p.setPen(QPen(kAccent, 3));
  p.drawPath(path);
  p.drawLine(QPointF(mid - 4, r.center().y() + (rising ? 4 : -4)), QPointF(mid, r.center().y()));
  p.drawLine(QPointF(mid + 4, r.center().y() + (rising ? 4 : -4)), QPointF(mid, r.center().y()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_schema_pictures <folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  const std::string folder = argv[1];
  bool ok = true;
  // The controller: a housing with a display and terminals.
  ok &= Write(folder, "controller.jpg", 120, 90, [](QPainter& p, int w, int h) {
    p.setBrush(kFill);
    p.drawRoundedRect(QRectF(10, 6, w - 20, h - 12), 6, 6);
    p.setBrush(kInk);
    p.drawRect(QRectF(22, 16, w - 44, 24));
    p.setPen(QPen(kAccent, 2));
    p.drawPolyline(QPolygonF({QPointF(26, 34), QPointF(42, 22), QPointF(58, 30), QPointF(74, 20), QPointF(94, 28)}));
    p.setPen(QPen(kInk, 2));
    p.setBrush(Qt::white);
    for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(26 + i * 14.0, h - 22.0), 4, 4);
  });
  // An analog input: a sine in the terminal box.
  ok &= Write(folder, "inout_analog.jpg", 48, 48, [](QPainter& p, int w, int h) {
    Terminal(p, w, h, [](QPainter& q, QRectF r) {
      QPainterPath wave;
      wave.moveTo(r.left(), r.center().y());
      wave.cubicTo(r.left() + r.width() / 4, r.top() - 4, r.center().x() - 2, r.top() - 4, r.center().x(),
                   r.center().y());
      wave.cubicTo(r.center().x() + 2, r.bottom() + 4, r.right() - r.width() / 4, r.bottom() + 4, r.right(),
                   r.center().y());
      q.setPen(QPen(kAccent, 3));
      q.drawPath(wave);
    });
  });
  ok &= Write(folder, "inout_digital_rising.jpg", 48, 48,
              [](QPainter& p, int w, int h) { Terminal(p, w, h, [](QPainter& q, QRectF r) { Edge(q, r, true); }); });
  ok &= Write(folder, "inout_digital_falling.jpg", 48, 48,
              [](QPainter& p, int w, int h) { Terminal(p, w, h, [](QPainter& q, QRectF r) { Edge(q, r, false); }); });
  // A potentiometer: a resistor with its wiper arrow.
  ok &= Write(folder, "inout_potentiometer.jpg", 48, 48, [](QPainter& p, int w, int h) {
    Terminal(p, w, h, [](QPainter& q, QRectF r) {
      q.drawRect(QRectF(r.left(), r.center().y() - 5, r.width(), 10));
      q.setPen(QPen(kAccent, 3));
      q.drawLine(QPointF(r.left() + 2, r.bottom()), QPointF(r.right() - 2, r.top()));
      q.drawLine(QPointF(r.right() - 2, r.top()), QPointF(r.right() - 9, r.top() + 1));
      q.drawLine(QPointF(r.right() - 2, r.top()), QPointF(r.right() - 3, r.top() + 7));
    });
  });
  // A PWM input: a pulse train.
  ok &= Write(folder, "inout_pwm_input.jpg", 48, 48, [](QPainter& p, int w, int h) {
    Terminal(p, w, h, [](QPainter& q, QRectF r) {
      QPainterPath pulses;
      const double low = r.bottom(), high = r.top(), step = r.width() / 4;
      pulses.moveTo(r.left(), low);
      for (int i = 0; i < 2; ++i) {
        const double x = r.left() + i * 2 * step;
        pulses.lineTo(x, high);
        pulses.lineTo(x + step * 1.3, high);
        pulses.lineTo(x + step * 1.3, low);
        pulses.lineTo(x + 2 * step, low);
      }
      q.setPen(QPen(kAccent, 3));
      q.drawPath(pulses);
    });
  });
  // A sensor: an encoder disc with its slots.
  ok &= Write(folder, "inout_sensor.jpg", 48, 48, [](QPainter& p, int w, int h) {
    p.setBrush(kFill);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), w / 2.0 - 4, h / 2.0 - 4);
    p.setPen(QPen(kAccent, 3));
    for (int i = 0; i < 8; ++i) {
      p.save();
      p.translate(w / 2.0, h / 2.0);
      p.rotate(i * 45.0);
      p.drawLine(QPointF(0, -(h / 2.0 - 8)), QPointF(0, -(h / 2.0 - 14)));
      p.restore();
    }
    p.setPen(QPen(kInk, 2));
    p.setBrush(kInk);
    p.drawEllipse(QPointF(w / 2.0, h / 2.0), 4, 4);
  });
  // A motor: a housing with its shaft and an "M".
  ok &= Write(folder, "inout_motor.jpg", 64, 48, [](QPainter& p, int w, int h) {
    p.setBrush(kFill);
    p.drawRoundedRect(QRectF(4, 6, w - 22, h - 12), 4, 4);
    p.setBrush(kInk);
    p.drawRect(QRectF(w - 18, h / 2.0 - 3, 14, 6));
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(kAccent);
    p.drawText(QRectF(4, 6, w - 22, h - 12), Qt::AlignCenter, "M");
  });
  // The in/out tool: a wrench over two terminals.
  ok &= Write(folder, "tool_inout.jpg", 48, 48, [](QPainter& p, int w, int h) {
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, h - 10.0), 5, 5);
    p.drawEllipse(QPointF(w - 10.0, h - 10.0), 5, 5);
    p.setPen(QPen(kAccent, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 30), QPointF(34, 10));
    p.setPen(QPen(kAccent, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(36, 9), 6, 6);
  });
  // The header label's small state lamps: idle (grey), running (green), fault (red).
  ok &= WriteIcon(folder, "state_idle.ico", 16, [](QPainter& p, int s) { Lamp(p, s, QColor(150, 150, 156)); });
  ok &= WriteIcon(folder, "state_running.ico", 16, [](QPainter& p, int s) { Lamp(p, s, QColor(40, 170, 60)); });
  ok &= WriteIcon(folder, "state_fault.ico", 16, [](QPainter& p, int s) { Lamp(p, s, QColor(210, 40, 30)); });
  // The large state icons painted beside the state text: an unplugged cable, a pause sign, a broken link
  // and a connected controller (also the footer's Controller button).
  ok &= WriteIcon(folder, "state_disconnected.ico", 32, [](QPainter& p, int s) {
    p.setBrush(kFill);
    p.drawRoundedRect(QRectF(3, 10, 10, 12), 2, 2);
    p.drawLine(QPointF(13, 13), QPointF(16, 13));
    p.drawLine(QPointF(13, 19), QPointF(16, 19));
    p.drawRoundedRect(QRectF(s - 13, 10, 10, 12), 2, 2);
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(18, 8), QPointF(20, 24));
  });
  ok &= WriteIcon(folder, "state_paused.ico", 32, [](QPainter& p, int s) {
    p.setBrush(kFill);
    p.drawEllipse(QRectF(2, 2, s - 4, s - 4));
    p.setBrush(kInk);
    p.drawRect(QRectF(10, 9, 4, 14));
    p.drawRect(QRectF(18, 9, 4, 14));
  });
  ok &= WriteIcon(folder, "state_offline.ico", 32, [](QPainter& p, int s) {
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 10, 14, 12));
    p.drawEllipse(QRectF(s - 17, 10, 14, 12));
    p.setPen(QPen(QColor(210, 40, 30), 3));
    p.drawLine(QPointF(9, 5), QPointF(s - 9, s - 5));
  });
  ok &= WriteIcon(folder, "state_online.ico", 32, [](QPainter& p, int s) {
    p.setBrush(kFill);
    p.drawRoundedRect(QRectF(3, 4, s - 6, s - 8), 3, 3);
    p.setBrush(kInk);
    p.drawRect(QRectF(7, 8, s - 14, 9));
    p.setPen(QPen(kAccent, 2));
    p.drawPolyline(QPolygonF({QPointF(9, 15), QPointF(14, 10), QPointF(18, 14), QPointF(23, 10)}));
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(9 + i * 5.0, s - 9.0), 1.5, 1.5);
  });
  // The header strip's pattern, repeated behind the state: a soft band with a thin rule.
  ok &= WriteIcon(folder, "header_band.ico", 32, [](QPainter& p, int s) {
    QLinearGradient band(0, 0, 0, s);
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(216, 226, 244, 200));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(QRectF(0, 6, s, s - 12), band);
    p.setPen(QPen(QColor(170, 186, 214), 1));
    p.drawLine(QPointF(0, s / 2.0), QPointF(s, s / 2.0));
  });
  // The footer's Overview (blocks of a diagram) and Properties (a sheet of settings) buttons.
  ok &= WriteIcon(folder, "page_overview.ico", 32, [](QPainter& p, int s) {
    p.setBrush(kFill);
    p.drawRect(QRectF(3, 5, 10, 8));
    p.drawRect(QRectF(s - 13, 5, 10, 8));
    p.drawRect(QRectF(11, s - 13, 10, 8));
    p.setPen(QPen(kAccent, 2));
    p.drawLine(QPointF(13, 9), QPointF(s - 13, 9));
    p.drawLine(QPointF(16, 13), QPointF(16, s - 13));
  });
  ok &= WriteIcon(folder, "page_properties.ico", 32, [](QPainter& p, int s) {
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 3, s - 12, s - 6));
    p.setPen(QPen(kInk, 1));
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(10, 9 + i * 4.0), QPointF(s - 10, 9 + i * 4.0));
    p.setPen(QPen(kAccent, 2));
    p.drawEllipse(QPointF(s - 10.0, s - 9.0), 4, 4);
  });
  // The blocks' link button: an arrow leaving a box, darker while the pointer is over it.
  const auto link = [](const QColor& colour) {
    return [colour](QPainter& p, int s) {
      p.setPen(QPen(colour, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 4.5, s - 7, s - 7));
      p.setPen(QPen(colour, 2));
      p.drawLine(QPointF(7, s - 7.0), QPointF(s - 2.0, 2));
      p.drawLine(QPointF(s - 7.0, 2), QPointF(s - 2.0, 2));
      p.drawLine(QPointF(s - 2.0, 2), QPointF(s - 2.0, 7));
    };
  };
  ok &= WriteIcon(folder, "diagram_link.ico", 16, link(QColor(90, 110, 150)));
  ok &= WriteIcon(folder, "diagram_link_hot.ico", 16, link(kAccent));
  // The status lines: a warning triangle, a lit green lamp and a dark grey one.
  ok &= WriteIcon(folder, "diagram_status_warning.ico", 16, [](QPainter& p, int s) {
    p.setBrush(QColor(250, 200, 40));
    p.setPen(QPen(QColor(150, 100, 0), 1));
    p.drawPolygon(QPolygonF({QPointF(s / 2.0, 1.5), QPointF(s - 1.5, s - 2.0), QPointF(1.5, s - 2.0)}));
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(s / 2.0, 6), QPointF(s / 2.0, 10));
    p.drawPoint(QPointF(s / 2.0, 12.5));
  });
  ok &=
      WriteIcon(folder, "diagram_status_enabled.ico", 16, [](QPainter& p, int s) { Lamp(p, s, QColor(40, 170, 60)); });
  ok &= WriteIcon(folder, "diagram_status_disabled.ico", 16,
                  [](QPainter& p, int s) { Lamp(p, s, QColor(170, 170, 176)); });
  // The values' images: an arrow pointing up to the right, and one pointing down to the right.
  const auto slant = [](bool up) {
    return [up](QPainter& p, int s) {
      p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
      const QPointF from(3, up ? s - 3.0 : 3), to(s - 3.0, up ? 3 : s - 3.0);
      p.drawLine(from, to);
      p.drawLine(to, QPointF(to.x() - 6, to.y()));
      p.drawLine(to, QPointF(to.x(), up ? to.y() + 6 : to.y() - 6));
    };
  };
  ok &= WriteIcon(folder, "diagram_value_upright.ico", 16, slant(true));
  ok &= WriteIcon(folder, "diagram_value_downright.ico", 16, slant(false));
  return ok ? 0 : 1;
}
