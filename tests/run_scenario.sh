#!/usr/bin/env bash
echo "scenario runner not built yet"; exit 1
