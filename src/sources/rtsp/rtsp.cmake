# The RTSP client of the RTSP camera source, compiled into qm_sources.
set(QM_RTSP_SOURCES
  rtsp/H264DecodeSession.cpp rtsp/H264Depacketizer.cpp rtsp/H264PictureSize.cpp
  rtsp/H264Samples.cpp rtsp/RTSPAuthorization.cpp rtsp/RTSPClient.cpp rtsp/RTSPDecodeThread.cpp
  rtsp/RTSPMessageReader.cpp rtsp/RTSPUrl.cpp rtsp/RTSPVideoDecoder.cpp
  rtsp/SessionDescription.cpp rtsp/TcpConnection.cpp rtsp/Utf8.cpp)
