#!/usr/bin/env bash
# The report service under load: 10 000 uploads from 200 concurrent clients through nginx
# (deploy/nginx.conf) to three kahkeshan-reports on one PostgreSQL, all on loopback, against
# the same load sent to one receiver directly; each acknowledged upload is checked stored
# once. Prints two figure lines (uploads a second, p99 latency) for bench/compare. The load
# runs in the report service's test binary (its test ReportsLoad.Figures, skipped unless
# KAHKESHAN_LOAD_FIGURES is set), which
# holds the load client and the set-up of PostgreSQL and nginx.
#   bash bench/bench_reports_load.sh [BUILD_DIR]
# LOAD_UPLOADS, LOAD_CLIENTS, LOAD_GOAL_RATE (ratio, default 0.45), LOAD_GOAL_P99 (ratio,
# default 10) change the load and the goals.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
KAHKESHAN_LOAD_FIGURES=1 exec "$build/tests/test_reports" --gtest_filter='ReportsLoad.Figures'
