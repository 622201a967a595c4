// The values the pan-tilt tasks compute before they build a request: degrees
// mapped onto the device's normalised axis range, the velocities of a stepped
// move and of a zoom, the "%.6f" text of a value (or none for "not set") and
// the spot text of a tour. Pure functions; thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>

// A request value that is not set and is left out of the request.
constexpr double kPtzValueNotSet = -65535.0;
// The highest step and zoom speed.
constexpr double kPtzTopSpeed = 7.0;

// Degrees (-180..180) onto the axis range: v >= 0 gives v / 180 x max, v < 0
// gives v / -180 x min, so both ends reach the ends of the device's range.
double PtzNormalisedAxis(int32_t degrees, double range_min, double range_max);

struct PtzVelocity {
  double pan = kPtzValueNotSet;
  double tilt = kPtzValueNotSet;
  double zoom = kPtzValueNotSet;
};

// A stepped move: speed / 7 along the direction 0 (pan +), 90 (tilt +), 180
// (pan -) or 270 (tilt -); any other direction sets no velocity.
PtzVelocity PtzStepVelocity(int32_t direction, int32_t speed);
// A zoom: velocity_zoom = zoom speed x 4 / 7, nothing else.
PtzVelocity PtzZoomVelocity(int32_t zoom_speed);

// "%.6f" of the value into out: 1 written, 0 for a value not set (out
// emptied), -1 when it does not fit.
int PtzValueText(double value, char* out, size_t cap);

// The spot text of a tour: {"id":["1","2"],"stay_time":["10","20"]} without
// spaces, numbers as JSON strings, in spot order. 0, or -1 when it does not
// fit (out emptied) or an array is missing while count > 0.
int PtzSpotText(const int32_t* preset_ids, const int32_t* stay_times, int32_t count, char* out, size_t cap);
