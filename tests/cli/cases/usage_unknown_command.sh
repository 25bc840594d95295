# A command letter outside x, e, t, v, l shows the usage and ends with 7;
# so does a command given with a dash.
dezek p arc
echo "[exit $?]"
dezek -x arc
