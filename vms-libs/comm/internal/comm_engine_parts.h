// CommEngineParts: the parts one HVWCOMMUNICATION owns and drives under its
// lock: the request and reply value stores, the request builder and reply
// capture over them, the result records and the media, stream and push links.
// Made by the engine's constructor, destroyed after the engine's other members
// (the push link's thread is joined first by the engine's destructor).
#pragma once
#include "comm/internal/comm_media_link.h"
#include "comm/internal/comm_push_link.h"
#include "comm/internal/comm_reply_capture.h"
#include "comm/internal/comm_request_builder.h"
#include "comm/internal/comm_result_records.h"
#include "comm/internal/comm_stream_link.h"
#include "comm/internal/comm_value_store.h"

class HVWCOMMUNICATION;

struct CommEngineParts {
  explicit CommEngineParts(HVWCOMMUNICATION* engine)
      : capture(engine, &replyStore), builder(engine, &requestStore), media(engine) {}

  CommValuePage requestStore;
  CommValuePage replyStore;
  CommReplyCapture capture;
  CommRequestBuilder builder;
  CommResultRecords results;
  CommMediaLink media;
  CommStreamLink stream;
  CommPushLink pushLink;
};
