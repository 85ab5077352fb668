<?xml version="1.0" encoding="utf-8"?>
<!-- The dynamic help page of a help assembly: the topic of the current help id and the other topics of
     its help type. Navigation links carry the name "TopNavigation" (contents, keywords, search) or
     "StdNavigation" (topics); their targets are "its:" and the topic's path. The other topics are named by
     their help type's title, else by their page. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
	<xsl:output method="html" encoding="utf-8"/>
	<xsl:param name="helpType"/>
	<xsl:param name="helpTarget"/>
	<xsl:param name="helpSubTarget"/>
	<xsl:param name="helpSubSubTarget"/>
	<xsl:param name="helpPath"/>
	<xsl:variable name="upper" select="'ABCDEFX'"/>
	<xsl:variable name="lower" select="'abcdefx'"/>
	<xsl:variable name="type" select="/*/helpType[translate(@value, $lower, $upper) = translate($helpType, $lower, $upper)]"/>
	<xsl:variable name="target" select="$type/helpTarget[translate(@value, $lower, $upper) = translate($helpTarget, $lower, $upper)]"/>
	<xsl:variable name="home" select="(/*/helpType/url)[1]"/>

	<xsl:template match="/">
		<html>
			<head><title>Dynamic Help</title></head>
			<body>
				<p>
					<a name="TopNavigation" class="TopNavigation_Contents" href="its:{$helpPath}{$home}">Contents</a>
					<xsl:text> | </xsl:text>
					<a name="TopNavigation" class="TopNavigation_Index" href="its:{$helpPath}{$home}">Index</a>
					<xsl:text> | </xsl:text>
					<a name="TopNavigation" class="TopNavigation_Search" href="its:{$helpPath}{$home}">Search</a>
				</p>
				<h3>Help</h3>
				<ul>
					<xsl:choose>
						<xsl:when test="$target/url">
							<li><a name="StdNavigation" href="its:{$helpPath}{normalize-space($target/url)}">Topic</a></li>
						</xsl:when>
						<xsl:when test="$type/url">
							<li><a name="StdNavigation" href="its:{$helpPath}{normalize-space($type/url)}">Topic</a></li>
						</xsl:when>
					</xsl:choose>
				</ul>
				<h3>See also</h3>
				<ul>
					<xsl:for-each select="/*/helpType[url]">
						<li><a name="StdNavigation" href="its:{$helpPath}{normalize-space(url)}">
							<xsl:choose>
								<xsl:when test="normalize-space(@title)"><xsl:value-of select="normalize-space(@title)"/></xsl:when>
								<xsl:otherwise><xsl:call-template name="page-name"><xsl:with-param name="path" select="normalize-space(url)"/></xsl:call-template></xsl:otherwise>
							</xsl:choose>
						</a></li>
					</xsl:for-each>
				</ul>
			</body>
		</html>
	</xsl:template>
	<!-- The page a topic path names, without its folders and its extension: the name of a topic without a title. -->
	<xsl:template name="page-name">
		<xsl:param name="path"/>
		<xsl:choose>
			<xsl:when test="contains($path, '/')"><xsl:call-template name="page-name"><xsl:with-param name="path" select="substring-after($path, '/')"/></xsl:call-template></xsl:when>
			<xsl:when test="contains($path, '.')"><xsl:value-of select="substring-before($path, '.')"/></xsl:when>
			<xsl:otherwise><xsl:value-of select="$path"/></xsl:otherwise>
		</xsl:choose>
	</xsl:template>
</xsl:stylesheet>
