<?xml version="1.0" encoding="UTF-8"?>
<!-- The description of a Tovix-like controller with an internal and a slave network, for the DCF to XDC
     conversion of tovix_networks.dcf: the controller's profile and one interconnection profile per network,
     each with the standard indexes and process variables of its own. -->
<ISO15745ProfileContainer xmlns="http://www.canopen.org/xml/1.0" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN DEVICE PROFILE</ProfileIdentification>
			<ProfileName>Network Controller</ProfileName>
		</ProfileHeader>
		<ProfileBody xsi:type="ProfileBody_Device_CANopen" fileName="device.xdc" fileCreator="Nobody" fileCreationDate="2001-01-01" fileVersion="9">
			<DeviceIdentity>
				<vendorName>Korvel Antriebstechnik</vendorName>
				<vendorID>0x0000019C</vendorID>
				<productName>Network Controller</productName>
				<productID>#x80000001</productID>
				<orderNumber>NC-1</orderNumber>
				<version versionType="APPVER">0x0004</version>
				<version versionType="SW">0x0105</version>
				<version versionType="HW">0x7001</version>
				<version versionType="APPNB">0x0002</version>
				<version versionType="BOOT">0x0001</version>
			</DeviceIdentity>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="controller.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileVersion="3">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="1000" name="Device Type" objectType="7" dataType="0007" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0x00000000"/>
					<CANopenObject index="1018" name="Identity Object" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="2"/>
						<CANopenSubObject subIndex="01" name="Vendor Id" objectType="7" dataType="0007" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0x00000000"/>
						<CANopenSubObject subIndex="02" name="Product Code" objectType="7" dataType="0007" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0x00000000"/>
					</CANopenObject>
					<CANopenObject index="2003" name="Version" objectType="9" subNumber="5">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="4"/>
						<CANopenSubObject subIndex="01" name="Software Version" objectType="7" dataType="0006" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="02" name="Hardware Version" objectType="7" dataType="0006" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="03" name="Application Number" objectType="7" dataType="0006" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="04" name="Application Version" objectType="7" dataType="0006" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="5280" name="Internal Network Settings" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="2"/>
						<CANopenSubObject subIndex="01" name="Node" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="02" name="Other" objectType="7" dataType="0005" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="1"/>
					</CANopenObject>
					<CANopenObject index="5281" name="Slave Network Settings" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Node" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0x1111"/>
					</CANopenObject>
					<CANopenObject index="5282" name="Spare Network Settings" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Node" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="6040" name="Controlword" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="15"/>
				</CANopenObjectList>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="1" nodeName="PLC" actualBaudRate="1000" networkNumber="0" networkName="Master Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="internal.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1016" name="Consumer Heartbeat Time" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Consumer 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					<CANopenObject index="1280" name="SDO Client" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="COB-ID Client to Server" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1400" name="Receive PDO Parameter" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="2"/>
						<CANopenSubObject subIndex="01" name="COB-ID" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="02" name="Transmission Type" objectType="7" dataType="0005" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1600" name="Receive PDO Mapping" objectType="9" subNumber="4">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="01" name="Mapping 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="02" name="Mapping 2" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="03" name="Mapping 3" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1A00" name="Transmit PDO Mapping" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="01" name="Mapping 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1F81" name="Slave Assignment" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="128"/>
						<CANopenSubObject subIndex="01" name="Node 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="80" name="Node 128" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="A000" name="Network Inputs SINT" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="2"/>
						<CANopenSubObject subIndex="01" name="Network Input SINT 1" objectType="7" dataType="0002" accessType="ro" defaultValue="0" PDOmapping="optional"/>
						<CANopenSubObject subIndex="02" name="Network Input SINT 2" objectType="7" dataType="0002" accessType="ro" defaultValue="0" PDOmapping="optional"/>
					</CANopenObject>
					<CANopenObject index="A4C0" name="Network Outputs USINT" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Network Output USINT 1" objectType="7" dataType="0005" accessType="rw" defaultValue="0" PDOmapping="optional"/>
					</CANopenObject>
				</CANopenObjectList>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="1000 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="127" nodeName="Internal Master" actualBaudRate="1000" networkNumber="1" networkName="Internal Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader>
			<ProfileIdentification>CAN Comm Net Profile</ProfileIdentification>
		</ProfileHeader>
		<ProfileBody fileName="slave.xdc" fileCreator="Engineer" fileCreationDate="2015-01-15" fileVersion="3">
			<ApplicationLayers communicationEntityType="interconnection">
				<CANopenObjectList>
					<CANopenObject index="1016" name="Consumer Heartbeat Time" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="5"/>
						<CANopenSubObject subIndex="01" name="Consumer 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="05" name="Consumer 5" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1017" name="Producer Heartbeat Time" objectType="7" dataType="0006" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					<CANopenObject index="1280" name="SDO Client" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="COB-ID Client to Server" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1600" name="Receive PDO Mapping" objectType="9" subNumber="3">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="01" name="Mapping 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
						<CANopenSubObject subIndex="02" name="Mapping 2" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="1F81" name="Slave Assignment" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Node 1" objectType="7" dataType="0007" accessType="rw" defaultValue="0" PDOmapping="no" actualValue="0"/>
					</CANopenObject>
					<CANopenObject index="A000" name="Slave Inputs SINT" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Slave Input SINT 1" objectType="7" dataType="0002" accessType="ro" defaultValue="0" PDOmapping="optional"/>
					</CANopenObject>
					<CANopenObject index="A100" name="Slave Inputs UINT" objectType="9" subNumber="2">
						<CANopenSubObject subIndex="00" name="Internal Number of Entries" objectType="7" dataType="0005" accessType="ro" defaultValue="0" PDOmapping="no" actualValue="1"/>
						<CANopenSubObject subIndex="01" name="Slave Input UINT 1" objectType="7" dataType="0006" accessType="ro" defaultValue="0" PDOmapping="optional"/>
					</CANopenObject>
				</CANopenObjectList>
			</ApplicationLayers>
			<TransportLayers>
				<PhysicalLayer>
					<baudRate>
						<supportedBaudRate value="500 Kbps"/>
					</baudRate>
				</PhysicalLayer>
			</TransportLayers>
			<NetworkManagement>
				<CANopenGeneralFeatures groupMessaging="false" dynamicChannels="0" granularity="8" bootUpSlave="false" nrOfTxPDO="4" nrOfRxPDO="4" layerSettingServiceSlave="false"/>
				<deviceCommissioning nodeID="1" nodeName="Slave Master" actualBaudRate="500" networkNumber="2" networkName="Slave Network" CANopenManager="True"/>
			</NetworkManagement>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
