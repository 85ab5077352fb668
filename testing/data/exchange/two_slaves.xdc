<?xml version="1.0"?>
<!-- A profile whose entity type is "Slave" with a capital S (no slave profile), then two slave
     communication profiles: every operation takes the first of those. -->
<ISO15745ProfileContainer>
	<ISO15745Profile>
		<ProfileHeader><ProfileIdentification>CAN Comm Net Profile</ProfileIdentification></ProfileHeader>
		<ProfileBody fileName="first.xdc" fileCreator="First" fileCreationDate="2020-06-30" fileVersion="1">
			<ApplicationLayers communicationEntityType="Slave">
				<CANopenObjectList>
					<CANopenObject index="2000" name="Not a slave profile" objectType="7" dataType="05" accessType="rw" PDOmapping="no"/>
				</CANopenObjectList>
			</ApplicationLayers>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader><ProfileIdentification>CAN Comm Net Profile</ProfileIdentification></ProfileHeader>
		<ProfileBody fileName="second.xdc" fileCreator="Second" fileCreationDate="2020-07-01" fileVersion="2">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="2001" name="First slave object" objectType="7" dataType="05" accessType="rw" PDOmapping="no"/>
				</CANopenObjectList>
			</ApplicationLayers>
		</ProfileBody>
	</ISO15745Profile>
	<ISO15745Profile>
		<ProfileHeader><ProfileIdentification>CAN Comm Net Profile</ProfileIdentification></ProfileHeader>
		<ProfileBody fileName="third.xdc" fileCreator="Third" fileCreationDate="2020-07-02" fileVersion="3">
			<ApplicationLayers communicationEntityType="slave">
				<CANopenObjectList>
					<CANopenObject index="2002" name="Second slave object" objectType="7" dataType="05" accessType="rw" PDOmapping="no"/>
				</CANopenObjectList>
			</ApplicationLayers>
		</ProfileBody>
	</ISO15745Profile>
</ISO15745ProfileContainer>
