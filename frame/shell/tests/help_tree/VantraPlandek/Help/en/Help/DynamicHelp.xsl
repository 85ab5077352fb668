<?xml version="1.0" encoding="utf-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:output method="html" encoding="utf-8"/>
	<xsl:param name="helpType"/>
	<xsl:param name="helpTarget"/>
	<xsl:param name="helpSubTarget"/>
	<xsl:param name="helpSubSubTarget" select="'unset'"/>
	<xsl:param name="helpPath"/>
	<xsl:template match="/">
		<html><head><title>Dynamic Help</title></head><body>
			<p><xsl:value-of select="concat($helpType, ' ', $helpTarget, ' ', $helpSubTarget, ' ', $helpSubSubTarget)"/></p>
			<a name="TopNavigation" class="TopNavigation_Contents" href="its:{$helpPath}Plandek.chm::/frame.html">Contents</a>
			<a name="TopNavigation" class="TopNavigation_Index" href="its:{$helpPath}Plandek.chm::/frame.html">Index</a>
			<a name="TopNavigation" class="TopNavigation_Search" href="its:{$helpPath}Plandek.chm::/frame.html">Search</a>
			<xsl:for-each select="/*/helpType[url]">
				<a name="StdNavigation" href="its:{$helpPath}{url}"><xsl:value-of select="@value"/></a>
			</xsl:for-each>
			<a href="Plandek/status.html">Status</a>
		</body></html>
	</xsl:template>
</xsl:stylesheet>
