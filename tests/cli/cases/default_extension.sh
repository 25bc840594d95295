# A name without a dot gets .ZEK when it starts with a capital, else .zek;
# a dot before a '/' counts, so data.old/arc is opened as it is.
zekbuild ARC.ZEK archive 'file upper.txt text=u'
zekbuild arc.zek archive 'file lower.txt text=l'
mkdir data.old && zekbuild data.old/arc archive 'file plain.txt text=p'
dezek l ARC; dezek l arc; dezek l data.old/arc
