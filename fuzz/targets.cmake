# The fuzz targets and what each links: read by the libFuzzer build here and by
# the corpus replay of the test build (tests/fuzz_replay), each with its own
# hv_fuzz_target(<name> LIBS ... [QT_SOURCES ...]).
hv_fuzz_target(http_head LIBS sdk::net)
hv_fuzz_target(http_client LIBS sdk::net)
hv_fuzz_target(digest LIBS sdk::net)
hv_fuzz_target(json LIBS sdk::comm)
hv_fuzz_target(reply_capture LIBS sdk::comm)
hv_fuzz_target(push_frame LIBS sdk::comm)
hv_fuzz_target(capability_hex LIBS sdk::devicemodel)
hv_fuzz_target(schema LIBS sdk::comm)
hv_fuzz_target(file_cache LIBS sdk::downloader)
hv_fuzz_target(log_redact LIBS sdk::util)
hv_fuzz_target(cert_pin LIBS sdk::net)
hv_fuzz_target(deployment_ini LIBS sdk::context)
find_package(Qt5 QUIET COMPONENTS Core)
if(Qt5Core_FOUND)
  hv_fuzz_target(setup_registry LIBS Qt5::Core sdk::platform sdk::comm
                 QT_SOURCES SetupKit/SetupRegistry.cpp SetupKit/LockedJsonFile.cpp SetupKit/SetupPaths.cpp)
  hv_fuzz_target(recording_index LIBS Qt5::Core QT_SOURCES Uninstall/RecordingIndex.cpp)
  hv_fuzz_target(shell_files LIBS Qt5::Core sdk::platform
                 QT_SOURCES SetupKit/SetupLanguage.cpp SetupKit/SetupPaths.cpp shell/bridge/LocalStatusToken.cpp
                            shell/mainwindow/WardlineRules.cpp shell/settings/LanguageTable.cpp)
  hv_fuzz_target(bridge_frame LIBS Qt5::Core sdk::comm QT_SOURCES shell/bridge/BridgeFrames.cpp)
  hv_fuzz_target(bridge_dispatch LIBS Qt5::Core sdk::comm QT_SOURCES shell/bridge/BridgeFrames.cpp)
endif()
hv_fuzz_target(service_urls LIBS sdk::cloudapi)
hv_fuzz_target(cloud_row_decoder LIBS sdk::devicereaders sdk::cloudapi)
hv_fuzz_target(cloud_readers LIBS sdk::cloudapi)
hv_fuzz_target(device_readers LIBS sdk::devicereaders sdk::devicerequests sdk::devschema)
hv_fuzz_target(devdb LIBS sdk::stores SQLite::SQLite3)
hv_fuzz_target(device_templates LIBS sdk::devicerequests sdk::devschema)
hv_fuzz_target(crash_upload_reply LIBS sdk::statistics)
