#pragma once
// Resource ids of the chart (resources/vantracontrols/chart.rc holds the texts; the controls module's script
// includes it): the headings of the reading panel under the plotting area.
#define IDS_CHART_SCALE 2001
#define IDS_CHART_OFFSET 2002
#define IDS_CHART_CURSOR 2003
#define IDS_CHART_TRIGGER 2004
#define IDS_CHART_TIMEBASE 2005
