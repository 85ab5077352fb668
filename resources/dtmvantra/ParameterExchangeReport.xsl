<?xml version="1.0" encoding="UTF-8"?>
<!-- The page of the parameter exchange report. Every name, value and file name of the report came from a
     file or a controller: they are written only as text, never as markup or as names of elements or
     attributes. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns="http://www.w3.org/1999/xhtml">
  <xsl:output method="xml" encoding="UTF-8" indent="yes" omit-xml-declaration="yes"
              doctype-public="-//W3C//DTD XHTML 1.0 Strict//EN"
              doctype-system="http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd"/>

  <xsl:template match="/">
    <xsl:apply-templates select="ParameterExportImportReport"/>
  </xsl:template>

  <xsl:template match="ParameterExportImportReport">
    <html>
      <head>
        <title><xsl:value-of select="ReportHeader/Title"/></title>
        <style type="text/css">
body { font-family: Verdana, sans-serif; font-size: 100%; margin-left: 0px; margin-top: 0px; text-align: left; line-height: 12px; }
h1 { color: white; background-color: #5C5C5C; border-bottom: 2px solid #D0D0D0; font-size: 140%; padding-top: 25px; padding-bottom: 22px; padding-left: 30px; margin-left: -20px; }
h2 { color: white; background-color: #5C5C5C; border-bottom: 2px solid #D0D0D0; font-size: 120%; margin-top: 2em; margin-left: -20px; padding-top: 15px; padding-bottom: 10px; padding-left: 30px; }
.infos { font-size: 75%; color: #5C5C5C; margin-left: 15px; margin-top: 5px; }
.description { font-size: 75%; color: #5C5C5C; margin-left: 15px; margin-top: 5px; }
.infosCol { width: 65px; }
.title { font-size: 100%; font-weight: 900; margin-left: 15px; margin-bottom: 10px; padding-bottom: 15px; line-height: 20px; }
.tablehdr { font-weight: bold; background-color: #D0D0D0; border-top: 1px solid #dcdcdc; border-bottom: 1px solid #dcdcdc; }
.tablerwd { background-color: white; border-bottom: 1px solid #dcdcdc; }
.tablerwdnobottom { background-color: white; }
.tablerwdnobottombold { background-color: white; font-weight: 900; }
.Index { width: 60px; }
.Sub { width: 40px; }
.Param { width: 350px; }
.Value { width: 100px; }
.ErrorCode { width: 100px; }
.ProcessObject { width: 200px; }
.DirectAddress { width: 200px; }
.limiter { color: #5C5C5C; }
        </style>
      </head>
      <body>
        <xsl:apply-templates select="*"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="ReportHeader">
    <h1><xsl:value-of select="Title"/></h1>
    <table class="infos">
      <xsl:for-each select="Date|File|Device">
        <tr>
          <th class="infosCol"><xsl:value-of select="Label"/>:</th>
          <td><xsl:value-of select="Value"/></td>
        </tr>
      </xsl:for-each>
    </table>
    <hr class="limiter"/>
  </xsl:template>

  <xsl:template match="FileErrorReport|DeviceErrorReport">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <br/>
      <xsl:if test="string(FileName) != ''">
        <span class="description"><xsl:value-of select="FileName"/></span>
        <br/>
      </xsl:if>
      <span class="description"><xsl:value-of select="Description"/></span>
    </p>
  </xsl:template>

  <xsl:template match="Network">
    <xsl:if test="string(Name) != ''">
      <h2><xsl:value-of select="Name"/></h2>
    </xsl:if>
    <p>
      <xsl:apply-templates select="FileMessageReport"/>
      <xsl:apply-templates select="WriteObjectErrorReport"/>
      <xsl:apply-templates select="ReadObjectErrorReport"/>
      <xsl:apply-templates select="ObjectConversionReport"/>
      <xsl:apply-templates select="DirectAddressConversionReport"/>
    </p>
  </xsl:template>

  <!-- A header cell for a column whose label is not empty. -->
  <xsl:template name="header">
    <xsl:param name="element"/>
    <xsl:param name="class"/>
    <xsl:variable name="label" select="Label[@element = $element]"/>
    <xsl:if test="string($label) != ''">
      <th class="{$class}"><xsl:value-of select="$label"/></th>
    </xsl:if>
  </xsl:template>

  <!-- A data cell for a value that is not empty. -->
  <xsl:template name="cell">
    <xsl:param name="value"/>
    <xsl:if test="string($value) != ''">
      <td class="tablerwd"><xsl:value-of select="$value"/></td>
    </xsl:if>
  </xsl:template>

  <xsl:template match="WriteObjectErrorReport|ReadObjectErrorReport">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
    </p>
    <table class="infos" width="98%">
      <tr>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'Index'"/><xsl:with-param name="class" select="'tablehdr Index'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'SubIndex'"/><xsl:with-param name="class" select="'tablehdr Sub'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'ParameterName'"/><xsl:with-param name="class" select="'tablehdr Param'"/></xsl:call-template>
        <xsl:if test="self::WriteObjectErrorReport">
          <xsl:call-template name="header"><xsl:with-param name="element" select="'Value'"/><xsl:with-param name="class" select="'tablehdr Value'"/></xsl:call-template>
        </xsl:if>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'ErrorCode'"/><xsl:with-param name="class" select="'tablehdr ErrorCode'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'ErrorDescription'"/><xsl:with-param name="class" select="'tablehdr'"/></xsl:call-template>
      </tr>
      <xsl:variable name="withValue" select="boolean(self::WriteObjectErrorReport)"/>
      <xsl:for-each select="ObjectError">
        <tr>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="Index"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="SubIndex"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="ParameterName"/></xsl:call-template>
          <xsl:if test="$withValue">
            <xsl:call-template name="cell"><xsl:with-param name="value" select="Value"/></xsl:call-template>
          </xsl:if>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="ErrorCode"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="ErrorDescription"/></xsl:call-template>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- What a file told: the file, the place in it, the object where there is one, and the reason. -->
  <xsl:template match="FileMessageReport">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
    </p>
    <table class="infos" width="98%">
      <tr>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'File'"/><xsl:with-param name="class" select="'tablehdr'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'Place'"/><xsl:with-param name="class" select="'tablehdr'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'Index'"/><xsl:with-param name="class" select="'tablehdr Index'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'SubIndex'"/><xsl:with-param name="class" select="'tablehdr Sub'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'Description'"/><xsl:with-param name="class" select="'tablehdr'"/></xsl:call-template>
      </tr>
      <xsl:for-each select="FileMessage">
        <tr>
          <td class="tablerwd"><xsl:value-of select="File"/></td>
          <td class="tablerwd"><xsl:value-of select="Place"/></td>
          <xsl:if test="../Label[@element = 'Index']">
            <td class="tablerwd"><xsl:value-of select="Index"/></td>
            <td class="tablerwd"><xsl:value-of select="SubIndex"/></td>
          </xsl:if>
          <td class="tablerwd"><xsl:value-of select="Description"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>

  <!-- The title paragraph of a conversion section with its version line. -->
  <xsl:template name="versionTitle">
    <p>
      <span class="title"><xsl:value-of select="Title"/></span>
      <span class="description"><xsl:value-of select="Label[@element = 'Version']"/><xsl:value-of select="OldVersion"/> -&gt; <xsl:value-of select="NewVersion"/></span>
    </p>
  </xsl:template>

  <xsl:template match="ObjectConversionReport">
    <xsl:call-template name="versionTitle"/>
    <table class="infos">
      <tr>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'Index'"/><xsl:with-param name="class" select="'tablehdr Index'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'SubIndex'"/><xsl:with-param name="class" select="'tablehdr Sub'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'ParameterName'"/><xsl:with-param name="class" select="'tablehdr Param'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'OldValue'"/><xsl:with-param name="class" select="'tablehdr Value'"/></xsl:call-template>
        <xsl:call-template name="header"><xsl:with-param name="element" select="'NewValue'"/><xsl:with-param name="class" select="'tablehdr Value'"/></xsl:call-template>
      </tr>
      <xsl:for-each select="ObjectConversion">
        <tr>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="Index"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="SubIndex"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="ParameterName"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="OldValue"/></xsl:call-template>
          <xsl:call-template name="cell"><xsl:with-param name="value" select="NewValue"/></xsl:call-template>
        </tr>
      </xsl:for-each>
    </table>
    <xsl:if test="ObjectConversionRemark">
      <table class="infos">
        <tr><th class="tablerwdnobottombold"><xsl:value-of select="RemarkTitle"/></th></tr>
        <xsl:for-each select="ObjectConversionRemark">
          <tr><td class="tablerwdnobottom">- <xsl:value-of select="Remark"/></td></tr>
        </xsl:for-each>
      </table>
    </xsl:if>
  </xsl:template>

  <xsl:template match="DirectAddressConversionReport">
    <xsl:call-template name="versionTitle"/>
    <table class="infos">
      <tr>
        <th class="tablehdr ProcessObject"><xsl:value-of select="Label[@element = 'OldName']"/></th>
        <th class="tablehdr DirectAddress"><xsl:value-of select="Label[@element = 'OldAddress']"/></th>
        <th class="tablehdr ProcessObject"><xsl:value-of select="Label[@element = 'NewName']"/></th>
        <th class="tablehdr DirectAddress"><xsl:value-of select="Label[@element = 'NewAddress']"/></th>
      </tr>
      <xsl:for-each select="DirectAddressConversion">
        <tr>
          <td class="tablerwd"><xsl:value-of select="OldName"/></td>
          <td class="tablerwd"><xsl:value-of select="OldAddress"/></td>
          <td class="tablerwd"><xsl:value-of select="NewName"/></td>
          <td class="tablerwd"><xsl:value-of select="NewAddress"/></td>
        </tr>
      </xsl:for-each>
    </table>
  </xsl:template>
</xsl:stylesheet>
