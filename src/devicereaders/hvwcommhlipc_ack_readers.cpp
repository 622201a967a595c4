// Acknowledgement readers: set requests whose reply carries nothing to read
// still have a reader, which the set task calls for symmetry with the others.
#include "devicemodel/hvwcommhlipc.h"

int HVWCOMMHLIPC::OnSetDstManual(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetImageFlicker(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetSensorFramerate(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetCetPorts(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetUhttpdListen(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetTimeZone(int32_t /*comm_id*/) { return 0; }
int HVWCOMMHLIPC::OnSetUnusualDetection(int32_t /*comm_id*/) { return 0; }
