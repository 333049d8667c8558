"""Times libtorrent's torrent_info on a torrent file, for bench_metainfo's
figures: run bench_metainfo with BRISVANE_BENCH_TORRENT=FILE first, then
/usr/bin/python3 bench/libtorrent_metainfo.py FILE."""
import sys
import timeit

import libtorrent as lt

data = open(sys.argv[1], "rb").read()
runs = 20
seconds = min(timeit.repeat(lambda: lt.torrent_info(data), number=runs, repeat=5)) / runs
info = lt.torrent_info(data)
print("libtorrent torrent_info: %.2f ms for %d files (%d bytes), info hash %s"
      % (seconds * 1000, info.num_files(), len(data), info.info_hashes().v1))
