/*
 * Turns pan, tilt and zoom settings into numbers and text for device requests. The functions share
 * no state: the first three are plain arithmetic, while the two text writers empty the caller's
 * buffer first and empty it again on failure, so a cut-off text is never left behind.
 */
#include "devicetasks/internal/ptz_values.h"

#include <string>

#include "util/bounded_copy.h"

double PtzNormalisedAxis(int32_t degrees, double range_min, double range_max) {
  const double v = static_cast<double>(degrees);
  // Each sign scales to its own end of the range: with a range of -1 to 1, -90 gives 0.5 * -1 =
  // -0.5.
  return v >= 0 ? v / 180.0 * range_max : v / -180.0 * range_min;
}

PtzVelocity PtzStepVelocity(int32_t direction, int32_t speed) {
  PtzVelocity out;
  const double velocity = static_cast<double>(speed) / kPtzTopSpeed;
  switch (direction) {
    case 0:
      out.pan = velocity;
      break;
    case 90:
      out.tilt = velocity;
      break;
    case 180:
      out.pan = -velocity;
      break;
    case 270:
      out.tilt = -velocity;
      break;
    default:
      break;
  }
  return out;
}

PtzVelocity PtzZoomVelocity(int32_t zoom_speed) {
  PtzVelocity out;
  out.zoom = static_cast<double>(zoom_speed) * 4.0 / kPtzTopSpeed;
  return out;
}

// Returns 1 with a text, 0 with an empty text for an unset value, -1 on failure.
int PtzValueText(double value, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  out[0] = '\0';
  if (value == kPtzValueNotSet) return 0;
  if (str_format_bounded(out, cap, "%.6f", value) != 0) {
    out[0] = '\0';
    return -1;
  }
  return 1;
}

int PtzSpotText(const int32_t* preset_ids, const int32_t* stay_times, int32_t count, char* out, size_t cap) {
  if (out == nullptr || cap == 0) return -1;
  out[0] = '\0';
  if (count > 0 && (preset_ids == nullptr || stay_times == nullptr)) return -1;
  auto list = [count](const int32_t* values) {
    std::string text = "[";
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) text += ",";
      text += "\"" + std::to_string(values[i]) + "\"";
    }
    return text + "]";
  };
  // Numbers are written as quoted strings: {"id":["1","2"],"stay_time":["5","10"]}.
  const std::string text = "{\"id\":" + list(preset_ids) + ",\"stay_time\":" + list(stay_times) + "}";
  if (str_copy_bounded(out, cap, text.c_str()) != 0) {
    out[0] = '\0';
    return -1;
  }
  return 0;
}
