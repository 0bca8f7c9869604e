#!/usr/bin/env python3
"""Writes the fuzzing corpus of the RTSP parsers: what the test camera sent (recorded by
sources_rtsp_camera_tests with QM_RTSP_RECORD_CORPUS=<folder>) plus hand-made edge cases.

    make_corpus.py <recorded camera-*.bin> ...
"""
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent / "corpus"


def write(target, name, data):
    folder = HERE / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data if isinstance(data, bytes) else data.encode())


def split_stream(stream):
    """The text messages and channel-0 payloads of a recorded connection."""
    texts, packets, at = [], [], 0
    while at < len(stream):
        if stream[at] == 0x24:
            if at + 4 > len(stream):
                break
            length = struct.unpack(">H", stream[at + 2:at + 4])[0]
            if stream[at + 1] == 0:
                packets.append(stream[at + 4:at + 4 + length])
            at += 4 + length
            continue
        end = stream.find(b"\r\n\r\n", at)
        if end < 0:
            break
        head = stream[at:end].decode("utf-8", "replace")
        body_length = 0
        for line in head.split("\r\n"):
            if line.lower().startswith("content-length:"):
                body_length = int(line.split(":", 1)[1])
        texts.append((head, stream[end + 4:end + 4 + body_length]))
        at = end + 4 + body_length
    return texts, packets


def packet_run(packets):
    return b"".join(struct.pack(">H", len(p)) + p for p in packets)


def rtp(payload, marker=False):
    return bytes([0x80, (0x80 if marker else 0) | 96, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4]) + payload


def main(recordings):
    for index, path in enumerate(recordings):
        stream = pathlib.Path(path).read_bytes()
        write("FuzzFraming", f"camera-{index}", stream[:16384])
        texts, packets = split_stream(stream)
        write("FuzzDepacketizer", f"camera-{index}", packet_run(packets[:24]))
        for head, body in texts:
            if body.startswith(b"v=0"):
                write("FuzzSessionDescription", f"camera-{index}", body)

    ok = "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n"
    write("FuzzFraming", "two-answers", ok + "RTSP/1.0 200 OK\r\ncontent-LENGTH: 3\r\n\r\nabc")
    write("FuzzFraming", "resync", b"x" * 3000 + b"$\x00\x00\x02ab" + ok.encode())
    write("FuzzFraming", "not-utf8", b"R\xff\xfe\r\n\r\n" + ok.encode())
    write("FuzzFraming", "huge-length", "RTSP/1.0 200 OK\r\nContent-Length: 2147483648\r\n\r\n")
    write("FuzzFraming", "negative-length", "RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n")
    write("FuzzFraming", "unsolicited", "ANNOUNCE rtsp://cam RTSP/1.0\r\nCSeq: 9\r\n\r\n")

    sps, pps = b"\x67\x42\x00\x1e\xab", b"\x68\xce\x3c\x80"
    stap = b"\x18" + struct.pack(">H", len(sps)) + sps + struct.pack(">H", len(pps)) + pps
    idr = b"\x65" + bytes(range(200))
    fu = [b"\x7c\x85" + idr[1:80], b"\x7c\x05" + idr[80:160], b"\x7c\x45" + idr[160:]]
    write("FuzzDepacketizer", "stap-fu", packet_run(
        [rtp(stap), rtp(fu[0]), rtp(fu[1]), rtp(fu[2], True), rtp(b"\x09\xf0", True)]))
    extension = bytes([0x92, 0xE0, 0, 1, 0, 0, 0, 0, 1, 2, 3, 4, 9, 9, 9, 9, 8, 8, 8, 8,
                       0xBE, 0xDE, 0, 1, 7, 7, 7, 7]) + b"\x41\x9a"
    write("FuzzDepacketizer", "csrc-extension", packet_run([extension, rtp(fu[2], True)]))

    write("FuzzSessionDescription", "two-video-sections",
          "v=0\nm=video 0 RTP/AVP 96\na=control:first\n"
          "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0IAKeKQFAe2AtwEBAaQeJEV,aM48gA==\n"
          "m=video 0 RTP/AVP 97\na=control:rtsp://cam/second\nm=audio 0 RTP/AVP 0\n"
          "a=control:audio\n")
    write("FuzzSessionDescription", "odd-sets",
          "m=video 0 RTP/AVP 96\r\na=fmtp:96 sprop-parameter-sets=;;,AQI,,A*Q=,BQY=;x\r\n")

    write("FuzzDigestChallenge", "gstreamer",
          'Digest realm="GStreamer RTSP Server", nonce="0edc198fc5592993"')
    write("FuzzDigestChallenge", "qop-list",
          'DIGEST nonce=abc,realm="r", qop="auth,auth-int", =x, flag, opaque="5ccc"')
    write("FuzzDigestChallenge", "basic", 'Basic realm="IP Camera"')

    write("FuzzUrl", "credentials", "rtsp://us%40er:p%3Aw%20d@127.0.0.1:9000/x?ch=1")
    write("FuzzUrl", "control-characters", "rtsp://ad%0D%0Amin:pw@cam/path%0D%0AX:%201")
    write("FuzzUrl", "ipv6-port", "rtsp://[::1]:70000/cam")


if __name__ == "__main__":
    main(sys.argv[1:])
